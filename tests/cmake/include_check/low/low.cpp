#include "low/low.h"

// Links middle, but lies in a layer below it: the include runs up.
#include "middle/middle.h"

int low() {
    return middle();
}
