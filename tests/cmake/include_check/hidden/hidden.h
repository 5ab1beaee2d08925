/*
 * Declares hidden(), which middle calls and app includes without calling.
 */
#pragma once

int hidden();
