#include "core/debug_monitor.h"

#include "core/main_loop.h"

void monitor_commands() { loop.monitor_requested = false; }
