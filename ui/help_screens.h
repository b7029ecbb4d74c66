// The help and info screens.
#pragma once

// Each returns once the user has left the screen.
void show_help_screen();
void show_info_screen();
