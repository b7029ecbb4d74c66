#include "ui/manual.h"

// The text viewer comes with the screens of the user interface; until then
// the manual-only option shows nothing.
void view_manual() {}
