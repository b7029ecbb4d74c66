#include "ui/help_screens.h"

// The screens come with the user interface's text pages; until then the
// keys that open them leave the emulated display as it is.
void show_help_screen() {}
void show_info_screen() {}
