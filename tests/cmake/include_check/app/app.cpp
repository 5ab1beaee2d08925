/*
 * Includes headers from every folder except low; main's sum comes to 2+1+1+1 = 5.
 */
#include "app_only.h"
#include "base/base.h"
#include "hidden/hidden.h"
#include "middle/middle.h"
#include "roomless/roomless.h"
#include "side/side.h"
#include "unlinked/unlinked.h"

#include <string>

int main() {
    return middle() + base() + side() + roomless();
}
