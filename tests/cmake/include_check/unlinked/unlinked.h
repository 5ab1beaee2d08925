/*
 * Declares unlinked(); app and app_only.h include it without calling it.
 */
#pragma once

int unlinked();
