#include "platform/sdl_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/bios.h"
#include "platform/machine_picture.h"
#include "platform/mouse.h"
#include "platform/screen_dump.h"

const uint32_t kTextColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

constexpr PcKey kF10 = {0x44, false};
// Polls a closing window holds F10 down, so that a poll of the live key table sees it.
constexpr int kCloseHoldPolls = 3;
constexpr int kGamePorts = 2;  // joysticks A and B
constexpr int kCursorBlinkMs = 250;
constexpr int kCharacterBlinkMs = 500;

struct ScancodeKey {
  SDL_Scancode scancode;
  PcKey key;
};

// Scan code set 1 by key position (the US layout names the SDL scancodes).
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, {0x01, false}},      {SDL_SCANCODE_1, {0x02, false}},
    {SDL_SCANCODE_2, {0x03, false}},           {SDL_SCANCODE_3, {0x04, false}},
    {SDL_SCANCODE_4, {0x05, false}},           {SDL_SCANCODE_5, {0x06, false}},
    {SDL_SCANCODE_6, {0x07, false}},           {SDL_SCANCODE_7, {0x08, false}},
    {SDL_SCANCODE_8, {0x09, false}},           {SDL_SCANCODE_9, {0x0A, false}},
    {SDL_SCANCODE_0, {0x0B, false}},           {SDL_SCANCODE_MINUS, {0x0C, false}},
    {SDL_SCANCODE_EQUALS, {0x0D, false}},      {SDL_SCANCODE_BACKSPACE, {0x0E, false}},
    {SDL_SCANCODE_TAB, {0x0F, false}},         {SDL_SCANCODE_Q, {0x10, false}},
    {SDL_SCANCODE_W, {0x11, false}},           {SDL_SCANCODE_E, {0x12, false}},
    {SDL_SCANCODE_R, {0x13, false}},           {SDL_SCANCODE_T, {0x14, false}},
    {SDL_SCANCODE_Y, {0x15, false}},           {SDL_SCANCODE_U, {0x16, false}},
    {SDL_SCANCODE_I, {0x17, false}},           {SDL_SCANCODE_O, {0x18, false}},
    {SDL_SCANCODE_P, {0x19, false}},           {SDL_SCANCODE_LEFTBRACKET, {0x1A, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B, false}}, {SDL_SCANCODE_RETURN, {0x1C, false}},
    {SDL_SCANCODE_LCTRL, {0x1D, false}},       {SDL_SCANCODE_A, {0x1E, false}},
    {SDL_SCANCODE_S, {0x1F, false}},           {SDL_SCANCODE_D, {0x20, false}},
    {SDL_SCANCODE_F, {0x21, false}},           {SDL_SCANCODE_G, {0x22, false}},
    {SDL_SCANCODE_H, {0x23, false}},           {SDL_SCANCODE_J, {0x24, false}},
    {SDL_SCANCODE_K, {0x25, false}},           {SDL_SCANCODE_L, {0x26, false}},
    {SDL_SCANCODE_SEMICOLON, {0x27, false}},   {SDL_SCANCODE_APOSTROPHE, {0x28, false}},
    {SDL_SCANCODE_GRAVE, {0x29, false}},       {SDL_SCANCODE_LSHIFT, {0x2A, false}},
    {SDL_SCANCODE_BACKSLASH, {0x2B, false}},   {SDL_SCANCODE_NONUSHASH, {0x2B, false}},
    {SDL_SCANCODE_Z, {0x2C, false}},           {SDL_SCANCODE_X, {0x2D, false}},
    {SDL_SCANCODE_C, {0x2E, false}},           {SDL_SCANCODE_V, {0x2F, false}},
    {SDL_SCANCODE_B, {0x30, false}},           {SDL_SCANCODE_N, {0x31, false}},
    {SDL_SCANCODE_M, {0x32, false}},           {SDL_SCANCODE_COMMA, {0x33, false}},
    {SDL_SCANCODE_PERIOD, {0x34, false}},      {SDL_SCANCODE_SLASH, {0x35, false}},
    {SDL_SCANCODE_RSHIFT, {0x36, false}},      {SDL_SCANCODE_KP_MULTIPLY, {0x37, false}},
    {SDL_SCANCODE_LALT, {0x38, false}},        {SDL_SCANCODE_SPACE, {0x39, false}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A, false}},    {SDL_SCANCODE_F1, {0x3B, false}},
    {SDL_SCANCODE_F2, {0x3C, false}},          {SDL_SCANCODE_F3, {0x3D, false}},
    {SDL_SCANCODE_F4, {0x3E, false}},          {SDL_SCANCODE_F5, {0x3F, false}},
    {SDL_SCANCODE_F6, {0x40, false}},          {SDL_SCANCODE_F7, {0x41, false}},
    {SDL_SCANCODE_F8, {0x42, false}},          {SDL_SCANCODE_F9, {0x43, false}},
    {SDL_SCANCODE_F10, {0x44, false}},         {SDL_SCANCODE_NUMLOCKCLEAR, {0x45, false}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46, false}},  {SDL_SCANCODE_KP_7, {0x47, false}},
    {SDL_SCANCODE_KP_8, {0x48, false}},        {SDL_SCANCODE_KP_9, {0x49, false}},
    {SDL_SCANCODE_KP_MINUS, {0x4A, false}},    {SDL_SCANCODE_KP_4, {0x4B, false}},
    {SDL_SCANCODE_KP_5, {0x4C, false}},        {SDL_SCANCODE_KP_6, {0x4D, false}},
    {SDL_SCANCODE_KP_PLUS, {0x4E, false}},     {SDL_SCANCODE_KP_1, {0x4F, false}},
    {SDL_SCANCODE_KP_2, {0x50, false}},        {SDL_SCANCODE_KP_3, {0x51, false}},
    {SDL_SCANCODE_KP_0, {0x52, false}},        {SDL_SCANCODE_KP_PERIOD, {0x53, false}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},
    // The grey keys of the enhanced keyboard.
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},     {SDL_SCANCODE_RCTRL, {0x1D, true}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},    {SDL_SCANCODE_RALT, {0x38, true}},
    {SDL_SCANCODE_HOME, {0x47, true}},         {SDL_SCANCODE_UP, {0x48, true}},
    {SDL_SCANCODE_PAGEUP, {0x49, true}},       {SDL_SCANCODE_LEFT, {0x4B, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},        {SDL_SCANCODE_END, {0x4F, true}},
    {SDL_SCANCODE_DOWN, {0x50, true}},         {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_INSERT, {0x52, true}},       {SDL_SCANCODE_DELETE, {0x53, true}},
};

struct MouseButtonBit {
  uint32_t sdl_mask;
  uint8_t driver_bit;
};
constexpr MouseButtonBit kMouseButtonBits[] = {
    {SDL_BUTTON_LMASK, kMouseLeft}, {SDL_BUTTON_RMASK, kMouseRight}, {SDL_BUTTON_MMASK, kMouseMiddle}};

// The window's own keys, with Ctrl held; no emulator command uses them.
constexpr SDL_Scancode kViewKey = SDL_SCANCODE_F11;       // the machine's picture or the PC screen
constexpr SDL_Scancode kArtifactKey = SDL_SCANCODE_F12;  // the next artifact colour setting

struct SdlFrontend {
  bool running = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Texture* machine_texture = nullptr;  // the machine's picture, kMachinePictureWidth x kMachinePictureHeight
  std::unique_ptr<MachinePicture> machine_frame;      // drawn by the emulator at each present
  std::unique_ptr<MachinePicture> presented_machine;  // what the window shows of it
  bool pc_view_chosen = false;  // the user asked for the PC screen
  bool showing_machine = false;
  BitmapFont font;
  std::vector<uint32_t> picture;  // kPictureWidth x kPictureHeight once running
  bool held[SDL_NUM_SCANCODES] = {};
  int close_release_in = 0;  // polls until a closing window's F10 comes up; 0 none pending
  SDL_Joystick* joysticks[kGamePorts] = {};
  // What the window shows, so that an unchanged screen is not drawn again.
  std::unique_ptr<PcScreen> presented;
  BlinkPhase presented_blink = {};
  bool must_present = true;  // the window needs drawing whatever the screen holds
  // The picture scaled up by whole numbers, smoothed from there to the shown size.
  SDL_Texture* sharp = nullptr;
  int sharp_width = 0, sharp_height = 0;
  uint32_t title_back_at = 0;  // SDL ticks when a message in the title gives way; 0 none
};

constexpr const char* kTitle = "Orvelle";
constexpr uint32_t kTitleMessageMs = 3000;
constexpr int kMostScreenshots = 9999;

SdlFrontend sdl;

uint32_t opaque(uint32_t rgb) { return kOpaque | rgb; }

// " (DISPLAY=:0)" for the message of a window that cannot be opened.
std::string display_named() {
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) named += std::string(named.empty() ? " (" : ", ") + name + "=" + value;
  }
  return named.empty() ? named : named + ")";
}

uint32_t ega_pixel(uint8_t ega_value) {
  const Rgb rgb = ega_colour(ega_value);
  return opaque(static_cast<uint32_t>(rgb.red) << 16 | rgb.green << 8 | rgb.blue);
}

void fill_rect(uint32_t* pixels, int x, int y, int width, int height, uint32_t colour) {
  for (int row = y; row < y + height; ++row) std::fill_n(pixels + row * kPictureWidth + x, width, colour);
}

void render_cell(const TextCell& cell, const BitmapFont& font, bool characters_on, int x, int y, int scale,
                 uint32_t* pixels) {
  const uint8_t foreground = cell.attribute & 0x0F;
  const uint8_t background = (cell.attribute >> 4) & 0x07;
  const bool hidden = (cell.attribute & 0x80) && !characters_on;
  const uint32_t ink = opaque(kTextColours[hidden ? background : foreground]);
  const uint32_t paper = opaque(kTextColours[background]);
  const uint8_t* glyph = &font.glyphs[cell.character * kGlyphHeight];
  for (int line = 0; line < kGlyphHeight; ++line) {
    uint32_t* out = pixels + (y + line) * kPictureWidth + x;
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t colour = (glyph[line] & (0x80 >> bit)) ? ink : paper;
      for (int k = 0; k < scale; ++k) *out++ = colour;
    }
  }
}

void render_cursor(const PcScreen& screen, int cell_width, uint32_t* pixels) {
  if (screen.cursor_shape == CursorShape::None) return;
  if (screen.cursor_column < 0 || screen.cursor_column >= screen.text_columns || screen.cursor_row < 0 ||
      screen.cursor_row >= kTextRows)
    return;
  const TextCell& cell = screen.cells[screen.cursor_row][screen.cursor_column];
  const int first_line = screen.cursor_shape == CursorShape::Block ? 0 : kGlyphHeight - 2;
  fill_rect(pixels, screen.cursor_column * cell_width, screen.cursor_row * kGlyphHeight + first_line, cell_width,
            kGlyphHeight - first_line, opaque(kTextColours[cell.attribute & 0x0F]));
}

void render_text(const PcScreen& screen, const BitmapFont& font, BlinkPhase blink, uint32_t* pixels) {
  const int columns = screen.text_columns == 40 ? 40 : 80;
  const int scale = kPictureWidth / columns / 8;
  const int cell_width = 8 * scale;
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < columns; ++column)
      render_cell(screen.cells[row][column], font, blink.characters_on, column * cell_width, row * kGlyphHeight,
                  scale, pixels);
  if (blink.cursor_on) render_cursor(screen, cell_width, pixels);
}

void render_graphics(const PcScreen& screen, uint32_t* pixels) {
  uint32_t colours[kPaletteEntries];
  for (int entry = 0; entry < kPaletteEntries; ++entry) colours[entry] = ega_pixel(screen.palette[entry]);
  for (int y = 0; y < kGraphicsHeight; ++y) {
    uint32_t* out = pixels + 2 * y * kPictureWidth;
    for (int x = 0; x < kGraphicsWidth; ++x) out[x] = colours[screen.pixels[y][x] & 15];
    std::copy_n(out, kPictureWidth, out + kPictureWidth);
  }
}

BlinkPhase blink_now() {
  const uint32_t ms = SDL_GetTicks();
  return {(ms / kCursorBlinkMs) % 2 == 0, (ms / kCharacterBlinkMs) % 2 == 0};
}

void press(SDL_Scancode scancode) {
  const std::optional<PcKey> key = pc_key_for_scancode(scancode);
  if (!key || sdl.held[scancode]) return;
  sdl.held[scancode] = true;
  keyboard_press(*key);
}

void release(SDL_Scancode scancode) {
  const std::optional<PcKey> key = pc_key_for_scancode(scancode);
  if (!key || !sdl.held[scancode]) return;
  sdl.held[scancode] = false;
  keyboard_release(*key);
}

// Keys let go while another window has the keyboard would otherwise stay down.
void release_all_keys() {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) release(static_cast<SDL_Scancode>(scancode));
}

// Closing the window is the exit key.
void close_requested() {
  keyboard_press(kF10);
  sdl.close_release_in = kCloseHoldPolls;
}

void release_close_key() {
  if (sdl.close_release_in == 0 || --sdl.close_release_in > 0) return;
  keyboard_release(kF10);
}

PictureRect window_picture_rect() {
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  return picture_rect(width, height);
}

// From the window to the 640x200 screen, whose lines the picture shows twice.
void mouse_moved(int x, int y) {
  const PictureRect rect = window_picture_rect();
  if (rect.width <= 0 || rect.height <= 0) return;
  const int picture_x = std::clamp((x - rect.x) * kPictureWidth / rect.width, 0, kPictureWidth - 1);
  const int picture_y = std::clamp((y - rect.y) * kPictureHeight / rect.height, 0, kPictureHeight - 1);
  mouse_move_to(picture_x, picture_y / 2);
}

void mouse_buttons_changed() {
  const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
  uint8_t buttons = 0;
  for (const MouseButtonBit& bit : kMouseButtonBits)
    if (state & bit.sdl_mask) buttons |= bit.driver_bit;
  mouse_set_buttons(buttons);
}

void joystick_added(int device_index) {
  for (SDL_Joystick*& slot : sdl.joysticks) {
    if (slot) continue;
    slot = SDL_JoystickOpen(device_index);
    return;
  }
}

void joystick_removed(SDL_JoystickID id) {
  for (SDL_Joystick*& slot : sdl.joysticks) {
    if (!slot || SDL_JoystickInstanceID(slot) != id) continue;
    SDL_JoystickClose(slot);
    slot = nullptr;
  }
}

// Joystick A from the first joystick, B from the second: two axes and two buttons each.
void update_game_port() {
  JoystickReading reading;
  bool any = false;
  for (int port = 0; port < kGamePorts; ++port) {
    SDL_Joystick* stick = sdl.joysticks[port];
    if (!stick) {
      reading.axes[2 * port] = reading.axes[2 * port + 1] = kGamePortAxisMax / 2;
      continue;
    }
    any = true;
    for (int axis = 0; axis < 2; ++axis)
      reading.axes[2 * port + axis] = game_port_axis(SDL_JoystickGetAxis(stick, axis));
    for (int button = 0; button < 2; ++button)
      if (SDL_JoystickGetButton(stick, button)) reading.pressed |= static_cast<uint8_t>(1 << (2 * port + button));
  }
  if (any) bios_set_joystick(reading);
}

void show_title_message(const std::string& message) {
  SDL_SetWindowTitle(sdl.window, (std::string(kTitle) + ": " + message).c_str());
  sdl.title_back_at = SDL_GetTicks() + kTitleMessageMs;
  if (sdl.title_back_at == 0) sdl.title_back_at = 1;
}

void restore_title_when_due() {
  if (sdl.title_back_at == 0 || !SDL_TICKS_PASSED(SDL_GetTicks(), sdl.title_back_at)) return;
  SDL_SetWindowTitle(sdl.window, kTitle);
  sdl.title_back_at = 0;
}

void toggle_full_screen() {
  const bool full = SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  sdl.must_present = true;
}

// The first orvelle-NNNN.png not taken; empty when all are.
std::string next_screenshot_name() {
  for (int number = 1; number <= kMostScreenshots; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "orvelle-%04d.png", number);
    if (!std::filesystem::exists(name)) return name;
  }
  return {};
}

// Written whole under another name first, so that no half-written picture is ever seen.
bool write_png_whole(const std::string& name, const ShownPicture& picture) {
  const std::string partial = name + ".part";
  if (!write_picture_png(picture.width, picture.height, picture.pixels.data(), partial)) {
    std::remove(partial.c_str());
    return false;
  }
  return std::rename(partial.c_str(), name.c_str()) == 0;
}

void take_screenshot() {
  const std::string name = next_screenshot_name();
  const ShownPicture picture = sdl_read_picture();
  sdl.must_present = true;
  if (!name.empty() && !picture.pixels.empty() && write_png_whole(name, picture)) {
    show_title_message("screenshot " + name);
    return;
  }
  show_title_message("cannot write a screenshot");
  std::fprintf(stderr, "orvelle: cannot write a screenshot%s%s in the current directory\n", name.empty() ? "" : " to ",
               name.c_str());
}

// Ctrl with the view or artifact key belongs to the window, not to the PC.
bool picture_key(const SDL_KeyboardEvent& key) {
  if (!(key.keysym.mod & KMOD_CTRL)) return false;
  if (key.keysym.scancode == kViewKey) {
    if (!key.repeat) sdl.pc_view_chosen = !sdl.pc_view_chosen;
  } else if (key.keysym.scancode == kArtifactKey) {
    if (!key.repeat) machine_picture_next_artifacts();
  } else {
    return false;
  }
  sdl.must_present = true;
  return true;
}

// The window's own keys; true when the key was one. Ctrl+F11 and Ctrl+F12
// are the picture's, so full screen and the screenshot go without Ctrl.
bool window_command(const SDL_KeyboardEvent& key) {
  if (picture_key(key)) return true;
  const SDL_Scancode scancode = key.keysym.scancode;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (scancode == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT))) {
    if (!key.repeat) toggle_full_screen();
    return true;
  }
  if (scancode == SDL_SCANCODE_F12 || scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (!key.repeat) take_screenshot();
    return true;
  }
  return false;
}

void handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: close_requested(); break;
    case SDL_KEYDOWN:
      if (window_command(event.key)) break;
      // The PC keyboard repeats keys itself.
      if (!event.key.repeat) press(event.key.keysym.scancode);
      break;
    case SDL_KEYUP: release(event.key.keysym.scancode); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all_keys();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        sdl.must_present = true;
      break;
    case SDL_MOUSEMOTION: mouse_moved(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_buttons_changed(); break;
    case SDL_JOYDEVICEADDED: joystick_added(event.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: joystick_removed(event.jdevice.which); break;
  }
}

// Twice the shown picture's size when the screen has room, else the picture's own.
void initial_window_size(int& width, int& height) {
  width = kShownWidth;
  height = kShownHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kShownWidth &&
      usable.h >= 2 * kShownHeight + 64) {
    width *= 2;
    height *= 2;
  }
}

bool open_window(std::string& error) {
  int width = 0, height = 0;
  initial_window_size(width, height);
  sdl.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE);
  if (sdl.window) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.window && !sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (sdl.renderer) {
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     kPictureWidth, kPictureHeight);
    sdl.machine_texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             kMachinePictureWidth, kMachinePictureHeight);
    for (SDL_Texture* texture : {sdl.texture, sdl.machine_texture})
      if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  if (!sdl.texture || !sdl.machine_texture) error = std::string("cannot open a window: ") + SDL_GetError();
  return sdl.texture && sdl.machine_texture;
}

int whole_multiple_covering(int size, int unit) { return std::max(1, (size + unit - 1) / unit); }

// The texture the window shows: the machine's picture or the PC screen.
struct ShownSource {
  SDL_Texture* texture;
  int width, height;
};

ShownSource shown_source() {
  if (sdl.showing_machine) return {sdl.machine_texture, kMachinePictureWidth, kMachinePictureHeight};
  return {sdl.texture, kPictureWidth, kPictureHeight};
}

// The picture scaled up by whole numbers to at least the shown size, so that
// smoothing it down to that size keeps its pixels sharp; false when the
// renderer cannot draw into a texture.
bool prepare_sharp_texture(const ShownSource& source, const PictureRect& rect) {
  const int width = source.width * whole_multiple_covering(rect.width, source.width);
  const int height = source.height * whole_multiple_covering(rect.height, source.height);
  if (!sdl.sharp || width != sdl.sharp_width || height != sdl.sharp_height) {
    if (sdl.sharp) SDL_DestroyTexture(sdl.sharp);
    sdl.sharp = nullptr;
    if (!SDL_RenderTargetSupported(sdl.renderer)) return false;
    sdl.sharp = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!sdl.sharp) return false;
    SDL_SetTextureScaleMode(sdl.sharp, SDL_ScaleModeLinear);
    sdl.sharp_width = width;
    sdl.sharp_height = height;
  }
  if (SDL_SetRenderTarget(sdl.renderer, sdl.sharp) != 0) return false;
  SDL_RenderCopy(sdl.renderer, source.texture, nullptr, nullptr);
  SDL_SetRenderTarget(sdl.renderer, nullptr);
  return true;
}

// Draws the shown picture, either view in the same 4:3 place; returns where it went.
SDL_Rect copy_picture_to_renderer() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &width, &height);
  const PictureRect rect = picture_rect(width, height);
  const SDL_Rect shown = {rect.x, rect.y, rect.width, rect.height};
  const ShownSource source = shown_source();
  const bool sharp = prepare_sharp_texture(source, rect);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderCopy(sdl.renderer, sharp ? sdl.sharp : source.texture, nullptr, &shown);
  return shown;
}

void show_on_window() {
  copy_picture_to_renderer();
  SDL_RenderPresent(sdl.renderer);
  SDL_ShowCursor(mouse_pointer_visible() ? SDL_ENABLE : SDL_DISABLE);
}

// The machine's picture, when it changed or the window needs drawing.
void present_machine_picture() {
  const bool same = sdl.showing_machine && !sdl.must_present &&
                    std::memcmp(sdl.presented_machine.get(), sdl.machine_frame.get(), sizeof(MachinePicture)) == 0;
  if (same) return;
  std::swap(sdl.presented_machine, sdl.machine_frame);
  sdl.showing_machine = true;
  sdl.must_present = false;
  SDL_UpdateTexture(sdl.machine_texture, nullptr, sdl.presented_machine->pixels,
                    kMachinePictureWidth * sizeof(uint32_t));
  show_on_window();
}

}  // namespace

void render_pc_screen(const PcScreen& screen, const BitmapFont& font, BlinkPhase blink, uint32_t* pixels) {
  if (screen.kind == ScreenKind::Graphics)
    render_graphics(screen, pixels);
  else
    render_text(screen, font, blink, pixels);
}

std::optional<PcKey> pc_key_for_scancode(int scancode) {
  for (const ScancodeKey& entry : kScancodeKeys)
    if (entry.scancode == scancode) return entry.key;
  return std::nullopt;
}

uint16_t game_port_axis(int16_t sdl_axis) {
  return static_cast<uint16_t>((static_cast<int32_t>(sdl_axis) + 32768) * kGamePortAxisMax / 65535);
}

PictureRect picture_rect(int window_width, int window_height) {
  PictureRect rect = {0, 0, 0, 0};
  const int multiple = std::min(window_width / kShownWidth, window_height / kShownHeight);
  if (multiple >= 1) {
    rect.width = multiple * kShownWidth;
    rect.height = multiple * kShownHeight;
  } else if (window_width * kShownHeight <= window_height * kShownWidth) {
    rect.width = window_width;
    rect.height = window_width * kShownHeight / kShownWidth;
  } else {
    rect.height = window_height;
    rect.width = window_height * kShownWidth / kShownHeight;
  }
  rect.x = (window_width - rect.width) / 2;
  rect.y = (window_height - rect.height) / 2;
  return rect;
}

bool sdl_display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool sdl_start(std::string& error) {
  sdl = SdlFrontend{};
  if (!load_psf_font(kConsoleFontPath, sdl.font, error)) {
    sdl_stop();
    return false;
  }
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL would otherwise fall back on a window nobody can see.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
    error = std::string("cannot open a window on the display") + display_named() + ": " + SDL_GetError();
    sdl_stop();
    return false;
  }
  if (!open_window(error)) {
    sdl_stop();
    return false;
  }
  sdl.picture.assign(kPictureWidth * kPictureHeight, 0);
  sdl.presented = std::make_unique<PcScreen>();
  sdl.machine_frame = std::make_unique<MachinePicture>();
  sdl.presented_machine = std::make_unique<MachinePicture>();
  sdl.running = true;
  mouse_install(true);
  sdl_present();
  return true;
}

void sdl_pump_input(int wait_ms) {
  if (!sdl.running) return;
  release_close_key();
  restore_title_when_due();
  SDL_Event event;
  if (wait_ms > 0 && SDL_WaitEventTimeout(&event, wait_ms)) handle_event(event);
  while (SDL_PollEvent(&event)) handle_event(event);
  update_game_port();
}

void sdl_present() {
  if (!sdl.running) return;
  if (!sdl.pc_view_chosen && machine_picture_take(*sdl.machine_frame)) {
    present_machine_picture();
    return;
  }
  if (sdl.showing_machine) sdl.must_present = true;
  const BlinkPhase blink = blink_now();
  const bool blink_changed = blink.cursor_on != sdl.presented_blink.cursor_on ||
                             blink.characters_on != sdl.presented_blink.characters_on;
  if (!sdl.must_present && !blink_changed && std::memcmp(sdl.presented.get(), &pc_screen, sizeof pc_screen) == 0)
    return;
  std::memcpy(static_cast<void*>(sdl.presented.get()), &pc_screen, sizeof pc_screen);
  sdl.presented_blink = blink;
  sdl.must_present = false;
  sdl.showing_machine = false;
  render_pc_screen(pc_screen, sdl.font, blink, sdl.picture.data());
  SDL_UpdateTexture(sdl.texture, nullptr, sdl.picture.data(), kPictureWidth * sizeof(uint32_t));
  show_on_window();
}

void sdl_stop() {
  for (SDL_Joystick* stick : sdl.joysticks)
    if (stick) SDL_JoystickClose(stick);
  if (sdl.sharp) SDL_DestroyTexture(sdl.sharp);
  if (sdl.machine_texture) SDL_DestroyTexture(sdl.machine_texture);
  if (sdl.texture) SDL_DestroyTexture(sdl.texture);
  if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  SDL_Quit();
  sdl = SdlFrontend{};
}

ShownPicture sdl_read_picture() {
  if (!sdl.running) return {};
  // What the last present showed, drawn again: the buffer behind a present is undefined.
  const SDL_Rect shown = copy_picture_to_renderer();
  ShownPicture picture;
  picture.pixels.resize(static_cast<size_t>(shown.w) * shown.h);
  if (SDL_RenderReadPixels(sdl.renderer, &shown, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                           shown.w * static_cast<int>(sizeof(uint32_t))) != 0)
    return {};
  picture.width = shown.w;
  picture.height = shown.h;
  return picture;
}
