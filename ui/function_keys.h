// The emulator's function-key commands.
#pragma once
#include <cstdint>

// Carries out a command code (the BIOS extended scan code of the key
// combination); false when the code is not a command.
bool run_command(uint8_t code);

// What poll_function_keys asks of the main loop.
enum PollResult : int { kPollNothing = 0, kPollExit = 1, kPollReset = 2, kPollMonitor = 3, kPollTrace = 4 };
// Hardware-mapped mode: reads the live key table for F1-F10 and Ctrl keys.
int poll_function_keys();

// The VDG mode byte after F6 (2/4 colours) and F7 (pixel width); text modes
// keep their byte.
uint8_t toggled_colour_count(uint8_t vdg);
uint8_t toggled_pixel_width(uint8_t vdg);
