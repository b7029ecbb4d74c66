#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/startup.h"
#include "hardware/keyboard.h"
#include "hardware/vdg_picture.h"
#include "platform/console.h"
#include "platform/keyboard_port.h"
#include "screen_fixture.h"
#include "ui/dos_screen.h"
#include "ui/function_keys.h"
#include "ui/help_screens.h"

namespace {

constexpr uint16_t kVdgControl = 0xFF22;

class Screens : public ScreenFixture {
 protected:
  // The emulated machine's own ways of changing the display mode.
  static void show_graphics() {
    for (uint16_t addr = 0x0600; addr < 0x1E00; ++addr) bus.address_space[addr] = static_cast<uint8_t>(addr * 7);
    sam.sam_video_mode = 6;
    sam.display_base = 0x0600;
    bus.address_space[kVdgControl] = 0xF8;
    display_init(true);
  }
  static void show_text() {
    for (uint16_t addr = 0x0400; addr < 0x0600; ++addr) bus.address_space[addr] = static_cast<uint8_t>(addr);
    display_init(true);
  }
  static void enter_hardware_mode() {
    options.keyboard_mode = kHardwareMappedKeyboard;
    install_key_hook();
  }
  static void write_text(const std::string& path, const std::string& text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
};

const char* const kMachineNames[] = {"dragon32", "dragon64", "coco"};

struct InfoCase {
  const char* what;
  std::function<void()> set_up;
  const char* expected;
};

TEST_F(Screens, HelpAndInfoScreensOnEachMachine) {
  const InfoCase cases[] = {
      {"a Dragon 32 as it starts", [] {}, "info_dragon32"},
      {"a Dragon 64 in its all-RAM map, everything changed",
       [] {
         bus.architecture = Architecture::Dragon64;
         bus.map_type = 1;
         second_rom_loaded = true;
         std::strcpy(cartridge_info.name, "DOSROM");
         cartridge_info.area_end = 0xDFFF;
         equipment = {0x4200, 1, 1, 1};
         options.serial_params = 0xE0;
         options.printer_advanced = true;
         options.printer_port = PrinterPort::Com1;
         options.printer_crlf = true;
         options.cycles_per_irq = 4450;
         options.keyboard_mode = kHardwareMappedKeyboard;
         options.use_pc_joystick = true;
         options.joy_rate = 5;
         cpu.pc = 0xB3B4;
         display.lower_case_text = true;
         display.cursor_type = 1;  // as the service interface may set it
         joystick.joy_digital = true;
         joystick.mouse_absent = true;
         cassette.mode = CassetteMode::Reading;
         cassette.last_dos_name = "GAME.CAS";
       },
       "info_dragon64"},
      {"a Dragon 64 without its second ROM, printing to a file", [] {
         bus.architecture = Architecture::Dragon64;
         options.printer_to_file = true;
         options.printer_port = PrinterPort::Lpt1;
         display.cursor_type = 2;
         joystick.mouse_ready = true;
       },
       "info_dragon64_map0"},
      {"a CoCo in its all-RAM map showing graphics",
       [] {
         bus.architecture = Architecture::TandyCoCo;
         bus.map_type = 1;
         cassette.mode = CassetteMode::Writing;
         cassette.failed = true;
         show_graphics();
       },
       "info_coco"},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.set_up();
    keys("{screen help}{F1}");
    show_help_screen();
    expect_screen("help", "help");
    keys("{screen info}{F1}");
    show_info_screen();
    expect_screen("info", c.expected);
  }
}

// The PC screen as it was when the first key byte arrived: with the
// keyboard handler in, the screens wait on the live key table, so a handler
// placed in front of it sees each screen while it is up.
PcScreen screen_at_first_key;
bool screen_seen = false;
void watching_key_interrupt() {
  if (!screen_seen) screen_at_first_key = pc_screen;
  screen_seen = true;
  key_interrupt();
}

TEST_F(Screens, InfoScreenColoursAndTheHardwareMappedWait) {
  keys("{F1}");  // first: starting a script resets the keyboard port
  enter_hardware_mode();
  keyboard_set_vector(watching_key_interrupt);
  screen_seen = false;
  show_info_screen();
  ASSERT_TRUE(screen_seen);
  struct Cell {
    int column, row;  // 1-based
    uint8_t attribute;
  };
  const Cell cells[] = {
      {23, 3, 0x0E},   // title
      {23, 4, 0x0E},   // its underline
      {5, 7, 0x0C},    // left column
      {42, 7, 0x0C},   // right column
      {10, 22, 0x01},  // display mode line
      {22, 24, 0x03},  // prompt
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(testing::Message() << "column " << cell.column << " row " << cell.row);
    EXPECT_EQ(screen_at_first_key.cells[cell.row - 1][cell.column - 1].attribute, cell.attribute);
  }
  EXPECT_EQ(screen_at_first_key.text_columns, 80);
  EXPECT_EQ(screen_at_first_key.cursor_shape, CursorShape::None);
  EXPECT_TRUE(key_hook_active);
}

// With the keyboard handler in, the F1 that opened the screen may still be
// held: the screen waits for it to go up and for the next press.
TEST_F(Screens, HardwareMappedHelpWaitsForTheNextF1) {
  keys("{hold F1 8}{wait 4}{screen held}{F1}");
  enter_hardware_mode();
  pc_poll();  // F1 is down as the screen opens
  show_help_screen();
  expect_screen("held", "help");
}

// In the BIOS keyboard mode only F1 leaves the help screen; the info screen
// also leaves with Alt+F1, the key that opened it.
TEST_F(Screens, BiosModeKeysThatLeave) {
  keys("{Alt+F1}{F2}{a}{screen still}{F1}");
  show_help_screen();
  expect_screen("still", "help");
  keys("{Alt+F1}{screen gone}");
  show_info_screen();
  EXPECT_FALSE(std::filesystem::exists("gone.txt")) << "the info screen waited on after Alt+F1";
}

struct Opener {
  const char* what;
  const char* keys;
  void (*open)();
};

// Every screen hands the PC back with the emulated display rebuilt in full,
// in the mode it had: the text screen in 40 columns, or graphics redrawn.
TEST_F(Screens, EveryScreenRebuildsTheEmulatedDisplay) {
  const Opener openers[] = {
      {"help", "{F1}", show_help_screen},
      {"info", "{F1}", show_info_screen},
      {"listing", "{Esc}", [] { dos_screen(kWorkspaceDirectory); }},
      {"manual", "{Esc}", [] { dos_screen(kManual); }},
  };
  for (const Opener& opener : openers) {
    for (bool graphics : {false, true}) {
      SCOPED_TRACE(testing::Message() << opener.what << (graphics ? " from graphics" : " from text"));
      TearDown();
      SetUp();
      write_text("docs/orvelle.doc", "A manual.\n");
      if (graphics)
        show_graphics();
      else
        show_text();
      const PcScreen before = pc_screen;
      // While the screen is up the window shows the PC screen: {picture}
      // finds no machine picture and dumps the PC screen in its place.
      machine_picture_install(machine_picture_for_frontend);
      keys(std::string("{picture during}") + opener.keys);
      opener.open();
      EXPECT_FALSE(std::filesystem::exists("during.png"));
      EXPECT_TRUE(std::filesystem::remove("during.txt"));
      const auto picture = std::make_unique<MachinePicture>();
      EXPECT_TRUE(machine_picture_take(*picture)) << "the machine's picture is back afterwards";
      machine_picture_install(nullptr);
      EXPECT_EQ(pc_screen.kind, before.kind);
      EXPECT_EQ(pc_screen.text_columns, before.text_columns);
      if (graphics) {
        EXPECT_EQ(std::memcmp(pc_screen.pixels, before.pixels, sizeof before.pixels), 0);
        EXPECT_EQ(std::memcmp(pc_screen.palette, before.palette, sizeof before.palette), 0);
      } else {
        EXPECT_EQ(std::memcmp(pc_screen.cells, before.cells, sizeof before.cells), 0);
      }
      EXPECT_EQ(display.shown_mode, graphics ? 14 : kTextMode);
    }
  }
}

// File times fixed at 2026-03-14 09:26 and 1999-12-31 23:59 UTC.
void set_time(const char* path, time_t when) {
  const utimbuf times = {when, when};
  ASSERT_EQ(utime(path, &times), 0) << path;
}

class Listings : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    Screens::TearDown();
  }
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(Listings, CassetteDirectoriesListTheirCasFilesInAnyCase) {
  write_file("Cassette/Games/zork.cas", std::vector<uint8_t>(300, 0x55));
  write_file("Cassette/Games/ADVENTURE.CAS", std::vector<uint8_t>(12345, 0x55));
  write_file("Cassette/Games/Middle.Cas", {});
  write_file("Cassette/Games/notes.txt", {1});
  std::filesystem::create_directories("Cassette/Games/folder.cas");
  set_time("Cassette/Games/zork.cas", 1773480360);
  set_time("Cassette/Games/ADVENTURE.CAS", 946684740);
  set_time("Cassette/Games/Middle.Cas", 1773480360);
  write_file("cassette/../Cassette/only.cas", std::vector<uint8_t>(42, 0));
  set_time("Cassette/only.cas", 946684740);
  write_text("orv.tmp", "left over from elsewhere\n");
  const struct {
    int which;
    const char* expected;
  } cases[] = {
      {kGamesDirectory, "listing_games"},
      {kArchiveDirectory, "listing_missing"},
      {kWorkspaceDirectory, "listing_workspace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    keys("{screen listing}{Esc}");
    dos_screen(c.which);
    expect_screen("listing", c.expected);
    EXPECT_FALSE(std::filesystem::exists("orv.tmp"));
  }
}

// Alt+F4 in the hardware-mapped mode: the listing waits for the keys to go
// up, shows with the BIOS reading the keys, and puts the handler back.
TEST_F(Listings, HardwareMappedModeLetsGoOfTheKeysFirst) {
  write_file("cassette/games/game.cas", {});
  set_time("cassette/games/game.cas", 946684740);
  keys("{hold Alt+F4 10}{wait 4}{screen listing}{Esc}");
  enter_hardware_mode();
  pc_poll();
  ASSERT_TRUE(key_down(kScanLeftAlt));
  EXPECT_TRUE(run_command(0x6B));
  expect_screen("listing", "listing_one_game");
  EXPECT_TRUE(key_hook_active);
  EXPECT_EQ(keyboard_get_vector(), key_interrupt);
  EXPECT_FALSE(key_down(kScanLeftAlt));
}

// Standard input replaced for the life of the object.
class StandardInput {
 public:
  explicit StandardInput(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StandardInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// $SHELL for the life of the object.
class ShellVariable {
 public:
  explicit ShellVariable(const std::string& shell) {
    const char* old = std::getenv("SHELL");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("SHELL", shell.c_str(), 1);
  }
  ~ShellVariable() {
    if (had_)
      setenv("SHELL", old_.c_str(), 1);
    else
      unsetenv("SHELL");
  }

 private:
  bool had_ = false;
  std::string old_;
};

void write_shell(const char* path, const char* body) {
  const std::string script = std::string("#!/bin/sh\n") + body;
  write_file(path, std::vector<uint8_t>(script.begin(), script.end()));
  chmod(path, 0755);
}

// A pseudo-terminal for the life of the object: user_side() is a terminal
// that a shell can be given as its standard input.
class PseudoTerminal {
 public:
  PseudoTerminal() : controller_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (controller_ >= 0 && grantpt(controller_) == 0 && unlockpt(controller_) == 0)
      user_side_ = open(ptsname(controller_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (user_side_ >= 0) close(user_side_);
    if (controller_ >= 0) close(controller_);
  }
  int user_side() const { return user_side_; }

 private:
  int controller_;
  int user_side_ = -1;
};

TEST_F(Screens, ShellRunsInTheTerminalAndComesBack) {
  write_shell("shell.sh", "pwd > marker\nsleep 0.3\n");
  ShellVariable shell((scratch.path() / "shell.sh").string());
  PseudoTerminal terminal;
  ASSERT_GE(terminal.user_side(), 0);
  show_text();
  const PcScreen before = pc_screen;
  {
    StandardInput input(terminal.user_side());
    keys("{wait 2}{screen shell}");
    dos_screen(kDosShell);
  }
  // The shell ran in the emulator's directory while the PC screen said how to come back.
  EXPECT_EQ(read_text("marker"), std::filesystem::current_path().string() + "\n");
  EXPECT_EQ(dump_row("shell", 2), std::string("Type EXIT to return to ORVELLE.") + std::string(49, ' '));
  EXPECT_EQ(std::memcmp(pc_screen.cells, before.cells, sizeof before.cells), 0);
}

TEST_F(Screens, AShellThatCannotStartIsReported) {
  ShellVariable shell((scratch.path() / "no-such-shell").string());
  PseudoTerminal terminal;
  ASSERT_GE(terminal.user_side(), 0);
  {
    StandardInput input(terminal.user_side());
    keys("{wait 2}{screen no_shell}{Enter}");
    dos_screen(kDosShell);
  }
  EXPECT_EQ(dump_row("no_shell", 4).find("The shell could not be started."), 0u) << dump_row("no_shell", 4);
  EXPECT_EQ(pc_screen.text_columns, 40);
}

TEST_F(Screens, ShellWithoutATerminalSaysSoAndComesBack) {
  write_shell("shell.sh", "touch marker\n");
  ShellVariable shell((scratch.path() / "shell.sh").string());
  const int nothing = open("/dev/null", O_RDONLY);
  ASSERT_GE(nothing, 0);
  {
    StandardInput input(nothing);
    keys("{wait 2}{screen no_terminal}{Enter}");
    dos_screen(kDosShell);
  }
  close(nothing);
  expect_screen("no_terminal", "shell_no_terminal");
  EXPECT_FALSE(std::filesystem::exists("marker"));
  EXPECT_EQ(pc_screen.text_columns, 40);
}

TEST_F(Screens, ManualOptionShowsTheManualAndEnds) {
  ExitTrap exit_trap;
  char program[] = "orvelle";
  char manual_option[] = "/M";
  char* argv[] = {program, manual_option, nullptr};
  // Without a manual it ends at once.
  keys("");
  try {
    startup(2, argv);
    ADD_FAILURE() << "/M went on to start the emulation";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  write_text("DOCS/Orvelle.Doc", "The manual's first line.\n\tIndented by a tab.\n");
  keys("{screen manual}{Esc}");
  try {
    startup(2, argv);
    ADD_FAILURE() << "/M went on to start the emulation";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  expect_screen("manual", "manual_option");
}

// The manual that comes with the program opens with Shift+F1 and fits the
// viewer: no line wider than its 78 columns, no tabs or control bytes that
// would show as symbols.
TEST_F(Screens, TheReferenceManualReadsInTheViewer) {
  const std::filesystem::path source = kExpectedScreens.parent_path().parent_path().parent_path() / "docs" / "orvelle.doc";
  const std::string manual = read_text(source);
  ASSERT_GT(manual.size(), 1000u) << source;
  int number = 0;
  std::istringstream lines(manual);
  for (std::string line; std::getline(lines, line);) {
    ++number;
    SCOPED_TRACE(testing::Message() << "line " << number << ": " << line);
    EXPECT_LE(line.size(), 78u);
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 0x7F; }));
  }
  std::filesystem::create_directories("docs");
  std::filesystem::copy_file(source, "docs/orvelle.doc");
  keys("{screen manual}{Esc}");
  EXPECT_TRUE(run_command(0x54));
  EXPECT_NE(dump_row("manual", 1).find("ORVELLE V1.03 REFERENCE MANUAL"), std::string::npos);
}

}  // namespace
