// The window frontend: shows the PC screen in an SDL window and turns the
// keyboard, mouse and joysticks of the Linux machine into the PC's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_font.h"
#include "platform/keyboard_port.h"
#include "platform/pc_screen.h"

// The PC screen as the window shows it: 80 columns of 8x16 characters (40
// columns doubled to 16x16), or the 640x200 graphics screen with every line
// shown twice.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 400;

// The 16 colours of the VGA text modes as 0xRRGGBB.
extern const uint32_t kTextColours[16];

// What the cursor and blinking characters show at this moment.
struct BlinkPhase {
  bool cursor_on;
  bool characters_on;
};

// Draws the screen into pixels (kPictureWidth x kPictureHeight, 0xAARRGGBB).
void render_pc_screen(const PcScreen& screen, const BitmapFont& font, BlinkPhase blink, uint32_t* pixels);

// The PC key at the position of an SDL scancode, if the PC keyboard has one there.
std::optional<PcKey> pc_key_for_scancode(int scancode);

// The game port reading of an SDL joystick axis (-32768..32767): 0..kGamePortAxisMax.
constexpr uint16_t kGamePortAxisMax = 400;
uint16_t game_port_axis(int16_t sdl_axis);

// Whether a window can be asked for: an X or Wayland display, or a video
// driver named in SDL_VIDEODRIVER.
bool sdl_display_available();

// Opens the window; false with the reason in error when there is none to be had.
bool sdl_start(std::string& error);
// Takes the events waiting; with wait_ms > 0 first waits up to that long for one.
void sdl_pump_input(int wait_ms);
void sdl_present();
void sdl_stop();

// The window's current picture as 0xAARRGGBB pixels, read back from the
// renderer (for tests); empty when no window is open.
std::vector<uint32_t> sdl_read_picture();
