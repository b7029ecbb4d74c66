// The window frontend: the console font, the picture it draws of the PC
// screen, and, in a window of SDL's dummy video driver, the picture read
// back and the keys, mouse and joysticks it passes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "platform/machine_picture.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "platform/screen_dump.h"
#include "platform/sdl_frontend.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

uint32_t text_colour(int index) { return kOpaque | kTextColours[index]; }

// A font whose glyph c has only its leftmost pixel lit on line 0 (c != 0),
// except glyph $DB, which is solid.
BitmapFont fixture_font() {
  BitmapFont font;
  font.glyphs.assign(256 * kGlyphHeight, 0);
  for (int c = 1; c < 256; ++c) font.glyphs[c * kGlyphHeight] = 0x80;
  for (int line = 0; line < kGlyphHeight; ++line) font.glyphs[0xDB * kGlyphHeight + line] = 0xFF;
  return font;
}

std::vector<uint32_t> render(const PcScreen& screen, BlinkPhase blink = {true, true}) {
  std::vector<uint32_t> pixels(kPictureWidth * kPictureHeight);
  render_pc_screen(screen, fixture_font(), blink, pixels.data());
  return pixels;
}

uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[y * kPictureWidth + x]; }

TEST(ConsoleFont, TheInstalledFontHasCodePage437Glyphs) {
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  BitmapFont font;
  std::string error;
  ASSERT_TRUE(load_psf_font(kConsoleFontPath, font, error)) << error;
  ASSERT_EQ(font.glyphs.size(), 256u * kGlyphHeight);
  for (int line = 0; line < kGlyphHeight; ++line) {
    EXPECT_EQ(font.glyphs[' ' * kGlyphHeight + line], 0) << line;
    EXPECT_EQ(font.glyphs[0xDB * kGlyphHeight + line], 0xFF) << line;  // full block
  }
  EXPECT_NE(font.glyphs['A' * kGlyphHeight + 8], 0);
}

TEST(ConsoleFont, BadFontFilesAreRefusedWithTheReason) {
  ScratchDirectory scratch;
  std::vector<uint8_t> short_font = {0x36, 0x04, 0x00, 16};
  short_font.resize(4 + 255 * 16);
  write_file("garbage.psf", {'h', 'e', 'l', 'l', 'o'});
  write_file("eight.psf", {0x36, 0x04, 0x00, 8});
  write_file("short.psf", short_font);
  struct Case {
    const char* path;
    const char* message_part;
  };
  const Case cases[] = {
      {"missing.psf.gz", "Debian package console-data"},
      {"garbage.psf", "is not a PSF1 console font"},
      {"eight.psf", "8-line glyphs"},
      {"short.psf", "ends before its 256th glyph"},
  };
  for (const Case& c : cases) {
    BitmapFont font;
    std::string error;
    EXPECT_FALSE(load_psf_font(c.path, font, error)) << c.path;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { pc_screen = PcScreen{}; }
};

TEST_F(PictureTest, TextCellsUseTheirAttributeColours) {
  pc_screen.text_columns = 80;
  pc_screen.cursor_shape = CursorShape::None;
  pc_screen.cells[0][0] = {'A', 0x1E};  // yellow on blue
  pc_screen.cells[2][79] = {'B', 0x4F};
  const std::vector<uint32_t> pixels = render(pc_screen);
  EXPECT_EQ(at(pixels, 0, 0), text_colour(14));
  EXPECT_EQ(at(pixels, 1, 0), text_colour(1));
  EXPECT_EQ(at(pixels, 0, 1), text_colour(1));
  EXPECT_EQ(at(pixels, 79 * 8, 32), text_colour(15));
  EXPECT_EQ(at(pixels, 79 * 8 + 1, 32), text_colour(4));
}

TEST_F(PictureTest, FortyColumnCharactersAreDoubledInWidth) {
  pc_screen.text_columns = 40;
  pc_screen.cursor_shape = CursorShape::None;
  pc_screen.cells[1][1] = {'A', 0x20};
  const std::vector<uint32_t> pixels = render(pc_screen);
  EXPECT_EQ(at(pixels, 16, 16), text_colour(0));
  EXPECT_EQ(at(pixels, 17, 16), text_colour(0));
  EXPECT_EQ(at(pixels, 18, 16), text_colour(2));
  EXPECT_EQ(at(pixels, 31, 31), text_colour(2));
}

TEST_F(PictureTest, CursorShapesAndBlinking) {
  struct Case {
    CursorShape shape;
    bool cursor_on;
    int first_lit_line;  // of the cell; 16 when none
  };
  const Case cases[] = {
      {CursorShape::Block, true, 0},
      {CursorShape::Underline, true, 14},
      {CursorShape::None, true, 16},
      {CursorShape::Underline, false, 16},
  };
  for (const Case& c : cases) {
    pc_screen.text_columns = 80;
    pc_screen.cells[3][2] = {' ', 0x07};
    pc_screen.cursor_column = 2;
    pc_screen.cursor_row = 3;
    pc_screen.cursor_shape = c.shape;
    const std::vector<uint32_t> pixels = render(pc_screen, {c.cursor_on, true});
    for (int line = 0; line < kGlyphHeight; ++line) {
      const uint32_t expected = line >= c.first_lit_line ? text_colour(7) : text_colour(0);
      EXPECT_EQ(at(pixels, 2 * 8 + 3, 3 * 16 + line), expected) << int(c.shape) << " line " << line;
    }
  }
}

TEST_F(PictureTest, BlinkingCharactersVanishInTheirOffPhase) {
  pc_screen.cursor_shape = CursorShape::None;
  pc_screen.cells[0][0] = {'A', 0x9E};
  EXPECT_EQ(at(render(pc_screen, {true, true}), 0, 0), text_colour(14));
  EXPECT_EQ(at(render(pc_screen, {true, false}), 0, 0), text_colour(1));
}

TEST_F(PictureTest, GraphicsPixelsShowTheirPaletteColourOnTwoLines) {
  pc_screen.kind = ScreenKind::Graphics;
  pc_screen.palette[3] = 0x3E;  // yellow
  pc_screen.palette[0] = 0x02;  // green
  pc_screen.pixels[5][7] = 3;
  const std::vector<uint32_t> pixels = render(pc_screen);
  EXPECT_EQ(at(pixels, 7, 10), 0xFFFFFF55u);
  EXPECT_EQ(at(pixels, 7, 11), 0xFFFFFF55u);
  EXPECT_EQ(at(pixels, 8, 10), 0xFF00AA00u);
  EXPECT_EQ(at(pixels, 7, 12), 0xFF00AA00u);
}

TEST(ScancodeMap, KeysArePositionalWithGreyKeysPrefixed) {
  struct Case {
    SDL_Scancode scancode;
    std::optional<PcKey> key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, PcKey{0x1E, false}},       {SDL_SCANCODE_Z, PcKey{0x2C, false}},
      {SDL_SCANCODE_1, PcKey{0x02, false}},       {SDL_SCANCODE_0, PcKey{0x0B, false}},
      {SDL_SCANCODE_RETURN, PcKey{0x1C, false}},  {SDL_SCANCODE_KP_ENTER, PcKey{0x1C, true}},
      {SDL_SCANCODE_LCTRL, PcKey{0x1D, false}},   {SDL_SCANCODE_RCTRL, PcKey{0x1D, true}},
      {SDL_SCANCODE_UP, PcKey{0x48, true}},       {SDL_SCANCODE_KP_8, PcKey{0x48, false}},
      {SDL_SCANCODE_F1, PcKey{0x3B, false}},      {SDL_SCANCODE_F10, PcKey{0x44, false}},
      {SDL_SCANCODE_SCROLLLOCK, PcKey{0x46, false}}, {SDL_SCANCODE_APPLICATION, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_key_for_scancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

TEST(GamePortAxis, CoversTheReadingRange) {
  EXPECT_EQ(game_port_axis(-32768), 0);
  EXPECT_EQ(game_port_axis(0), kGamePortAxisMax / 2);
  EXPECT_EQ(game_port_axis(32767), kGamePortAxisMax);
}

// Bytes the keyboard sent to the controller.
std::vector<uint8_t> sent_bytes;
void record_byte() { sent_bytes.push_back(keyboard_read_port()); }

// A window of SDL's dummy video driver.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    pc_screen = PcScreen{};
    keyboard_port_reset();
    bios_reset();
    sent_bytes.clear();
    keyboard_set_vector(record_byte);
    std::string error;
    ASSERT_TRUE(sdl_start(error)) << error;
  }
  void TearDown() override {
    sdl_stop();
    keyboard_port_reset();
    bios_reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  static void push_key(Uint32 type, SDL_Scancode scancode, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
  }
};

uint32_t rgb_at(const ShownPicture& picture, int x, int y) { return picture.pixels[y * picture.width + x] & 0xFFFFFF; }

// A machine picture of one colour, or none while the emulator's own screens are up.
bool machine_has_picture = true;
bool solid_machine_picture(ArtifactSetting, MachinePicture& picture) {
  for (auto& row : picture.pixels)
    for (uint32_t& pixel : row) pixel = 0x123456;
  return machine_has_picture;
}

// Both views fill the same 4:3 rectangle: the whole 640x480 dummy window.
TEST_F(WindowTest, TheMachinesPictureIsShownUntilTheViewKeyAsksForThePcScreen) {
  machine_picture_install(solid_machine_picture);
  machine_has_picture = true;
  pc_screen.text_columns = 40;
  pc_screen.cells[12][20] = {0xDB, 0x02};  // a full green block in the middle of the screen
  struct Step {
    const char* what;
    Uint16 ctrl;         // with Ctrl+F11 pressed and released first
    bool has_picture;
    uint32_t middle;     // the colour in the middle of the window
  };
  const Step steps[] = {
      {"the picture by default", KMOD_NONE, true, 0x123456},
      {"Ctrl+F11: the PC screen", KMOD_LCTRL, true, kTextColours[2]},
      {"Ctrl+F11 again: the picture", KMOD_RCTRL, true, 0x123456},
      {"the emulator's own screens: the PC screen", KMOD_NONE, false, kTextColours[2]},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    machine_has_picture = step.has_picture;
    if (step.ctrl != KMOD_NONE) {
      push_key(SDL_KEYDOWN, SDL_SCANCODE_F11, false, step.ctrl);
      push_key(SDL_KEYUP, SDL_SCANCODE_F11, false, step.ctrl);
      sdl_pump_input(0);
    }
    sdl_present();
    const ShownPicture picture = sdl_read_picture();
    ASSERT_EQ(picture.width, kShownWidth);
    ASSERT_EQ(picture.height, kShownHeight);
    EXPECT_EQ(rgb_at(picture, kShownWidth / 2, kShownHeight / 2), step.middle);
  }
  EXPECT_TRUE(sent_bytes.empty()) << "the view key is the window's, not the PC's";
  machine_picture_install(nullptr);
}

// With Ctrl, F11 and F12 are the picture's keys: no full screen, no screenshot.
TEST_F(WindowTest, CtrlF12StepsTheArtifactColours) {
  ScratchDirectory scratch;
  machine_picture = MachinePictureState{};
  const ArtifactSetting expected[] = {ArtifactSetting::OrangeFirst, ArtifactSetting::Off, ArtifactSetting::BlueFirst};
  for (ArtifactSetting setting : expected) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F12, false, KMOD_LCTRL);
    push_key(SDL_KEYUP, SDL_SCANCODE_F12, false, KMOD_LCTRL);
    sdl_pump_input(0);
    EXPECT_EQ(machine_picture.artifacts, setting);
  }
  push_key(SDL_KEYDOWN, SDL_SCANCODE_F11, false, KMOD_RCTRL);
  push_key(SDL_KEYUP, SDL_SCANCODE_F11, false, KMOD_RCTRL);
  sdl_pump_input(0);
  EXPECT_TRUE(sent_bytes.empty());
  EXPECT_FALSE(std::filesystem::exists("orvelle-0001.png"));
  EXPECT_FALSE(SDL_GetWindowFlags(SDL_GetWindowFromID(1)) & SDL_WINDOW_FULLSCREEN);
}

// The dummy display's window is 640x480: the 400-line picture is shown 4:3,
// each of its lines 1.2 lines high, text and graphics alike.
TEST_F(WindowTest, ThePresentedPictureIsTheScreenIn43) {
  pc_screen.text_columns = 40;
  pc_screen.cursor_shape = CursorShape::None;
  pc_screen.cells[0][4] = {0xDB, 0x02};  // a full block in green
  sdl_present();
  const ShownPicture picture = sdl_read_picture();
  ASSERT_EQ(picture.width, kShownWidth);
  ASSERT_EQ(picture.height, kShownHeight);
  EXPECT_EQ(rgb_at(picture, 4 * 16, 0), kTextColours[2]);
  EXPECT_EQ(rgb_at(picture, 4 * 16 + 15, 18), kTextColours[2]);
  EXPECT_EQ(rgb_at(picture, 4 * 16 + 15, 20), kTextColours[0]);
  EXPECT_EQ(rgb_at(picture, 3 * 16, 0), kTextColours[0]);

  pc_screen.kind = ScreenKind::Graphics;
  pc_screen.palette[1] = 0x3F;
  pc_screen.pixels[199][639] = 1;
  sdl_present();
  const ShownPicture graphics = sdl_read_picture();
  ASSERT_EQ(graphics.width, kShownWidth);
  ASSERT_EQ(graphics.height, kShownHeight);
  EXPECT_EQ(rgb_at(graphics, 639, 479), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(graphics, 638, 479), 0u);
  EXPECT_EQ(rgb_at(graphics, 639, 474), 0u);
}

TEST(PictureRect, WholeMultiplesOf640x480ElseTheLargest43Centred) {
  struct Case {
    int window_width, window_height;
    PictureRect rect;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},     {1280, 960, {0, 0, 1280, 960}}, {1400, 1000, {60, 20, 1280, 960}},
      {1000, 600, {180, 60, 640, 480}}, {1920, 1080, {320, 60, 1280, 960}}, {320, 200, {27, 0, 266, 200}},
      {400, 600, {0, 150, 400, 300}},   {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
    EXPECT_EQ(picture_rect(c.window_width, c.window_height), c.rect);
  }
}

// Alt+Enter, F11, F12 and Print Screen belong to the window and never reach the PC.
TEST_F(WindowTest, TheWindowsOwnKeysSwitchFullScreenAndTakeScreenshots) {
  ScratchDirectory scratch;
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  const auto full_screen = [window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; };
  push_key(SDL_KEYDOWN, SDL_SCANCODE_F11);
  push_key(SDL_KEYUP, SDL_SCANCODE_F11);
  sdl_pump_input(0);
  EXPECT_TRUE(full_screen());
  SDL_Event alt_enter = {};
  alt_enter.type = SDL_KEYDOWN;
  alt_enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
  alt_enter.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&alt_enter);
  push_key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  sdl_pump_input(0);
  EXPECT_FALSE(full_screen());

  pc_screen.kind = ScreenKind::Graphics;
  pc_screen.palette[0] = 0x3F;
  for (SDL_Scancode key : {SDL_SCANCODE_F12, SDL_SCANCODE_PRINTSCREEN}) {
    push_key(SDL_KEYDOWN, key);
    push_key(SDL_KEYUP, key);
  }
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, std::vector<uint8_t>{});
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Orvelle: screenshot orvelle-0002.png");
  for (const char* name : {"orvelle-0001.png", "orvelle-0002.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(name));
    const std::vector<uint8_t> png = read_file(name);
    ASSERT_GT(png.size(), 24u);
    const auto be32 = [&png](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(be32(16), kShownWidth);  // the IHDR's width and height: the 4:3 picture
    EXPECT_EQ(be32(20), kShownHeight);
  }
  EXPECT_FALSE(std::filesystem::exists("orvelle-0001.png.part"));
}

TEST_F(WindowTest, KeyEventsBecomeScanCodes) {
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A, true);  // the host's own repeat is not passed on
  push_key(SDL_KEYUP, SDL_SCANCODE_A);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYUP, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_APPLICATION);  // no such PC key
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x4B, 0xE0, 0xCB}));
}

TEST_F(WindowTest, KeysHeldWhenTheWindowLosesFocusAreReleased) {
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, (std::vector<uint8_t>{0x2A, 0xAA}));
}

TEST_F(WindowTest, ClosingTheWindowPressesF10ForAFewPolls) {
  SDL_Event event = {};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, (std::vector<uint8_t>{0x44}));
  sdl_pump_input(0);
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, (std::vector<uint8_t>{0x44}));
  sdl_pump_input(0);
  EXPECT_EQ(sent_bytes, (std::vector<uint8_t>{0x44, 0xC4}));
}

TEST_F(WindowTest, TheMouseMovesTheDriversPointer) {
  mouse_reset();
  SDL_Event event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 100;
  event.motion.y = 361;  // line 300 of the 400-line picture shown 480 lines high
  SDL_PushEvent(&event);
  sdl_pump_input(0);
  const MouseStatus status = mouse_status();
  EXPECT_EQ(status.x, 100);
  EXPECT_EQ(status.y, 150);
}

TEST_F(WindowTest, AJoystickFeedsTheGamePort) {
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(device);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  sdl_pump_input(0);  // the frontend opens it as joystick A
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  SDL_JoystickSetVirtualButton(stick, 1, 1);
  sdl_pump_input(0);
  EXPECT_EQ(bios_joystick_read(0), kGamePortAxisMax);
  EXPECT_EQ(bios_joystick_read(1), 0);
  EXPECT_EQ(bios_joystick_read(2), kGamePortAxisMax / 2);  // no joystick B: centred
  EXPECT_EQ(bios_joystick_buttons(), 0xD0);  // A2 pressed (active low)
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(device);
}

}  // namespace

namespace {

// Which frontend the environment chooses, and what it says about bad settings.
class FrontendChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSettings) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    frontend_stop();
    for (size_t k = 0; k < std::size(kSettings); ++k) {
      if (saved_[k])
        setenv(kSettings[k], saved_[k]->c_str(), 1);
      else
        unsetenv(kSettings[k]);
    }
  }
  static constexpr const char* kSettings[] = {"ORVELLE_FRONTEND", "ORVELLE_SPEED", "DISPLAY", "WAYLAND_DISPLAY",
                                              "SDL_VIDEODRIVER"};
  std::vector<std::optional<std::string>> saved_;
};

// The frontend's start: the exit status (-1 when it started) and what it said.
struct StartResult {
  int status;
  std::string errors;
};
StartResult start_frontend() {
  ExitTrap trap;
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    frontend_start();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  return {status, testing::internal::GetCapturedStderr()};
}

TEST_F(FrontendChoice, AWindowWhereThereIsADisplayOrWhenAskedAndNeverAnInvisibleRun) {
  const StartResult no_display = start_frontend();
  EXPECT_EQ(no_display.status, 1);
  EXPECT_EQ(no_display.errors,
            "orvelle: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "ORVELLE_FRONTEND=headless runs without one\n");
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  setenv("ORVELLE_FRONTEND", "sdl", 1);
  setenv("DISPLAY", ":99", 1);  // a display nobody serves: SDL's fallback would be an off-screen window
  const StartResult unreachable = start_frontend();
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.errors.find("orvelle: cannot open a window on the display (DISPLAY=:99)"), std::string::npos)
      << unreachable.errors;
  unsetenv("ORVELLE_FRONTEND");
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  frontend_start();
  EXPECT_FALSE(sdl_read_picture().pixels.empty()) << "a video driver: the window";
  frontend_stop();
  setenv("ORVELLE_FRONTEND", "headless", 1);
  frontend_start();
  EXPECT_TRUE(sdl_read_picture().pixels.empty());
}

TEST_F(FrontendChoice, BadSettingsStopWithOneLineNamingThem) {
  struct Case {
    const char* frontend;
    const char* speed;
    const char* message;  // empty: the frontend starts
  };
  const Case cases[] = {
      {"window", nullptr, "orvelle: ORVELLE_FRONTEND: \"window\" is neither sdl nor headless\n"},
      {"headless", "fast", "orvelle: ORVELLE_SPEED: \"fast\" is neither max nor a percentage from 1 to 100000\n"},
      {"headless", "0", "orvelle: ORVELLE_SPEED: \"0\" is neither max nor a percentage from 1 to 100000\n"},
      {"headless", "99999999999999999999",
       "orvelle: ORVELLE_SPEED: \"99999999999999999999\" is neither max nor a percentage from 1 to 100000\n"},
      {"headless", " 50", "orvelle: ORVELLE_SPEED: \" 50\" is neither max nor a percentage from 1 to 100000\n"},
      {"headless", "50", ""},
      {"headless", "max", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed ? c.speed : c.frontend);
    setenv("ORVELLE_FRONTEND", c.frontend, 1);
    if (c.speed)
      setenv("ORVELLE_SPEED", c.speed, 1);
    else
      unsetenv("ORVELLE_SPEED");
    const StartResult result = start_frontend();
    EXPECT_EQ(result.errors, c.message);
    EXPECT_EQ(result.status, *c.message ? 1 : -1);
    frontend_stop();
  }
}

}  // namespace

namespace {

std::vector<uint8_t> field_bytes;
void record_field_byte() { field_bytes.push_back(keyboard_read_port()); }

// Fields run for the given real time, as fast as they come.
int run_fields_for(std::chrono::milliseconds span) {
  int fields = 0;
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    pc_field(17800);
    ++fields;
  }
  return fields;
}

void push_window_key(Uint32 type, SDL_Scancode scancode) {
  SDL_Event event = {};
  event.type = type;
  event.key.keysym.scancode = scancode;
  SDL_PushEvent(&event);
}

// At max speed hundreds of fields pass while a person holds a key: the window
// repeats it in real time, so a brief press types once.
TEST_F(FrontendChoice, AtMaxSpeedTheWindowsKeysRepeatInRealTime) {
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << kConsoleFontPath << " is not installed";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("ORVELLE_SPEED", "max", 1);
  keyboard_port_reset();
  field_bytes.clear();
  frontend_start();
  keyboard_set_vector(record_field_byte);
  push_window_key(SDL_KEYDOWN, SDL_SCANCODE_A);
  const int fields = run_fields_for(std::chrono::milliseconds(100));
  push_window_key(SDL_KEYUP, SDL_SCANCODE_A);
  run_fields_for(std::chrono::milliseconds(5));
  EXPECT_GT(fields, 2 * kRepeatDelayPolls) << "the machine ran fast";
  EXPECT_EQ(field_bytes, (std::vector<uint8_t>{0x1E, 0x9E}));

  field_bytes.clear();
  push_window_key(SDL_KEYDOWN, SDL_SCANCODE_B);
  run_fields_for(std::chrono::milliseconds(kRepeatDelayMs + 3 * kRepeatIntervalMs + kRepeatIntervalMs / 2));
  push_window_key(SDL_KEYUP, SDL_SCANCODE_B);
  run_fields_for(std::chrono::milliseconds(5));
  const auto makes = std::count(field_bytes.begin(), field_bytes.end(), 0x30);
  EXPECT_GE(makes, 3) << "held past the delay, the key repeats";
  EXPECT_LE(makes, 5);
  keyboard_port_reset();
}

TEST_F(FrontendChoice, TheFieldPointTakesInputAsAPollDoes) {
  setenv("ORVELLE_FRONTEND", "headless", 1);
  setenv("ORVELLE_KEYS", "a", 1);
  keyboard_port_reset();
  field_bytes.clear();
  frontend_start();
  keyboard_set_vector(record_field_byte);
  for (int field = 0; field < 4; ++field) pc_field(17800);
  EXPECT_EQ(field_bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
  unsetenv("ORVELLE_KEYS");
  keyboard_port_reset();
}

}  // namespace
