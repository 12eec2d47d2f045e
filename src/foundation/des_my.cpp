#include "foundation/des_my.h"
