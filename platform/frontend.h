// What shows the PC and feeds it input: a window for people, a headless one
// for tests and scripted runs. ORVELLE_FRONTEND=headless|sdl chooses.
#pragma once

// Starts the frontend chosen by the environment (once; later calls do nothing).
void frontend_start();
// Pumps input and presents the screen, at most about 60 times a second.
// Called by every loop that waits for a key and once per emulated field.
void pc_poll();
// Closes the window, if any; the program's last line then goes to the terminal.
void frontend_stop();
