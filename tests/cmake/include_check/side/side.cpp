/*
 * Defines side() as base(), returning 1 like roomless() does.
 */
#include "side/side.h"

#include "base/base.h"

int side() {
    return base();
}
