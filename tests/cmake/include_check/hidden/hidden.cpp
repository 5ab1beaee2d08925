#include "hidden/hidden.h"

// Another room of the same layer, which hidden does not use: the include runs sideways.
#include "base/base.h"

int hidden() {
    return base();
}
