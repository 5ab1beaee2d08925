/*
 * Declares side(), one of the four values app's main sums.
 */
#pragma once

int side();
