/*
 * Declares low(), defined in low.cpp as a call to middle().
 */
#pragma once

int low();
