// The PC's input side between tests: no frontend running, no key script,
// the keyboard port and the BIOS as at power-on.
#pragma once

void reset_pc_input();
// From a fresh PC input side, starts the headless frontend typing script.
void start_key_script(const char* script);
