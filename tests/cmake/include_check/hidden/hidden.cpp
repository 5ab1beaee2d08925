#include "hidden/hidden.h"

int hidden() {
    return 1;
}
