// The reference manual, shown in the text viewer.
#pragma once

void view_manual();
