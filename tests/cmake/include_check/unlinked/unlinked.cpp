#include "unlinked/unlinked.h"

int unlinked() {
    return 1;
}
