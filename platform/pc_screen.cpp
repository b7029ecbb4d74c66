#include "platform/pc_screen.h"

PcScreen pc_screen;
