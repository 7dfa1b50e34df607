#include "platform/Application.h"
#include <cstdio>

int main(int argc, char** argv)
{
    verandel::TApplication app(argc, argv);
    std::puts("Verandel: the main window is not built yet.");
    return 0;
}
