#include "ui/dos_screen.h"

// The listings and the shell come with the user interface's text pages;
// until then the keys that open them leave the emulated display as it is.
void dos_screen(int) {}
