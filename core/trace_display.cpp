#include "core/trace_display.h"

void trace_begin() {}
