#include "tag/LinkPath.h"
