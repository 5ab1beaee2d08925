/*
 * Declares roomless(), one of the four values app's main adds.
 */
#pragma once

int roomless();
