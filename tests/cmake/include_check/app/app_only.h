#pragma once

// A header of the app folder that no target lists: checked against the targets of its folder.
#include "unlinked/unlinked.h"
