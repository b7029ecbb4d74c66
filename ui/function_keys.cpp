#include "ui/function_keys.h"

bool run_command(uint8_t) { return false; }
int poll_function_keys() { return kPollNothing; }
