/*
 * Declares base(), which most other folders' sources include to call.
 */
#pragma once

int base();
