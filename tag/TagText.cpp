#include "tag/TagText.h"
