#include "text/HenkanFnc.h"
