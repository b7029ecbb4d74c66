#include "hardware/keyboard.h"

bool key_hook_active = false;

void install_key_hook() { key_hook_active = true; }
void remove_key_hook() { key_hook_active = false; }
