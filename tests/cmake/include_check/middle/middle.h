/*
 * Declares middle(); its base.h include is what gives middle.cpp base().
 */
#pragma once

#include "base/base.h"

int middle();
