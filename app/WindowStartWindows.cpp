#include "app/WindowStart.h"

#include "app/WindowMain.h"

namespace verandel {

int StartWindow(int argc, char** argv)
{
    return WindowMain(argc, argv);
}

} // namespace verandel
