/*
 * Defines middle() as base() plus hidden(), which is 1 + 1 = 2.
 */
#include "middle/middle.h"

#include "hidden/hidden.h"

int middle() {
    return base() + hidden();
}
