#include "hardware/joystick.h"

JoystickState joystick;

void joystick_update(uint16_t) {}
void buttons_update() {}
