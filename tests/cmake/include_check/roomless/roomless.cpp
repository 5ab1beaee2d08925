/*
 * Defines roomless() as base(), so it always returns 1.
 */
#include "roomless/roomless.h"

#include "base/base.h"

int roomless() {
    return base();
}
