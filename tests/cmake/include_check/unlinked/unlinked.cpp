#include "unlinked/unlinked.h"

// Another room of the same layer, which the table lets unlinked use.
#include "base/base.h"

int unlinked() {
    return base();
}
