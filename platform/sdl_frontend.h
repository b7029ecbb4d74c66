// The window frontend: shows the emulated machine's own picture, or the PC
// screen whenever the emulator's own screens, the trace or the monitor are up,
// in an SDL window, and turns the keyboard, mouse and joysticks of the Linux
// machine into the PC's. Both views fill the same 4:3 rectangle. Two keys
// with Ctrl belong to the picture: Ctrl+F11 switches between the machine's
// picture and the PC screen, Ctrl+F12 steps the artifact colours (off, blue
// first, orange first); without Ctrl, F11 is full screen and F12 the
// screenshot of whichever view is shown.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_font.h"
#include "platform/keyboard_port.h"
#include "platform/pc_screen.h"

// The PC screen as the window draws it: 80 columns of 8x16 characters (40
// columns doubled to 16x16), or the 640x200 graphics screen with every line
// shown twice.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 400;

// The window shows that picture in the 4:3 shape of a PC monitor, text and
// graphics alike, centred: a whole multiple of 640x480 when the window has
// room for one, else the largest 4:3 rectangle that fits.
constexpr int kShownWidth = 640;
constexpr int kShownHeight = 480;
struct PictureRect {
  int x, y, width, height;
  bool operator==(const PictureRect&) const = default;
};
PictureRect picture_rect(int window_width, int window_height);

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

// Opens the window; false with the reason in error when there is none to be
// had. Without SDL_VIDEODRIVER only a window on an X or Wayland display will
// do, never an invisible one.
// The window's own keys never reach the PC: Alt+Enter and F11 switch full
// screen on and off; Print Screen and F12 write the picture as shown to
// orvelle-NNNN.png in the current directory and say so in the title.
bool sdl_start(std::string& error);
// Takes the events waiting; with wait_ms > 0 first waits up to that long for one.
void sdl_pump_input(int wait_ms);
void sdl_present();
void sdl_stop();

// The picture as the window shows it, 0xAARRGGBB pixels read back from the
// renderer; empty when no window is open.
struct ShownPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
ShownPicture sdl_read_picture();
