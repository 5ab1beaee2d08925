/*
 * Defines base() as 1, the value the other folders build on.
 */
#include "base/base.h"

int base() {
    return 1;
}
