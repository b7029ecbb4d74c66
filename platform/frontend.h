// What shows the PC and feeds it input: a window for people, a headless one
// for tests and scripted runs. ORVELLE_FRONTEND=headless|sdl chooses; without
// it the window is used when there is a display to open it on.
//
// Emulated time is paced to the real machine's 0.89 MHz (17800 cycles per
// 20 ms field) in the window; headless runs are unpaced. ORVELLE_SPEED=N
// runs at N percent of the real machine, ORVELLE_SPEED=max unpaced. The
// window's held keys repeat in real time, a script's in fields. The window
// plays the machine's sound while it runs at 100 percent; any frontend
// records it with ORVELLE_AUDIO (audio.h).
#pragma once
#include <cstdint>

// Starts the frontend chosen by the environment (once; later calls do
// nothing). A setting that cannot be read, or a window that cannot be had,
// ends the program with one line on standard error and status 1.
void frontend_start();
// Pumps input and presents the screen, at most about 60 times a second.
// Called by every loop that waits for a key; when no field has passed for a
// while (the machine waits for a key), a window frontend sleeps until input
// comes or a field's time has gone by.
void pc_poll();
// The main loop's field point: waits until the cycles run since the last
// field are due at the set speed, then does what pc_poll does.
void pc_field(uint32_t cycles);
// Closes the window, if any; the program's last line then goes to the terminal.
void frontend_stop();
