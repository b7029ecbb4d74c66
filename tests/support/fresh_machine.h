// A fresh emulated machine for a test: every record as new, the three memory
// blocks allocated and zero-filled, and no shown video window.
#pragma once

#include "core/machine.h"

void fresh_machine();
