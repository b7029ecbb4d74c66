#include "core/machine.h"

Machine machine;
