#include "ui/help_screens.h"

#include <iterator>

#include "core/machine.h"
#include "core/machine_profile.h"
#include "hardware/keyboard.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "ui/version.h"

namespace {

constexpr uint8_t kTitleAttribute = 0x0E;   // yellow on black
constexpr uint8_t kBodyAttribute = 0x0C;    // light red on black
constexpr uint8_t kBottomAttribute = 0x01;  // blue on black
constexpr uint8_t kPromptAttribute = 0x03;  // cyan on black

constexpr uint16_t kF1Word = 0x3B00;
constexpr uint16_t kAltF1Word = 0x6800;

// The body's two columns, whole-screen coordinates.
constexpr TextWindow kLeftColumn = {5, 7, 80, 25};
constexpr TextWindow kRightColumn = {42, 7, 80, 25};

void open_page(const char* title) {
  display_leave();
  console_text_mode(80);
  console_set_cursor_shape(CursorShape::None);
  console_set_attribute(kTitleAttribute);
  console_print("\n\r\n\r                      ORVELLE V%d.%d  --  %s\n\r", kVersionMajor, kVersionMinor, title);
  console_print("                      ===============================\n\r\n\r");
  console_set_attribute(kBodyAttribute);
}

void print_prompt() {
  console_window(1, 24, 80, 25);
  console_set_attribute(kPromptAttribute);
  console_print("                     Press F1 To Return To The Emulator");
}

// With the keyboard handler in, F1 is watched in the live key table: first
// let go (it may still be held from opening the screen), then pressed.
void wait_for_f1_in_key_table() {
  while (key_down(kScanF1)) pc_poll();
  while (!key_down(kScanF1)) pc_poll();
}

void wait_for_bios_key(bool alt_f1_too) {
  for (;;) {
    const uint16_t word = bios_read_key();
    if (word == kF1Word || (alt_f1_too && word == kAltF1Word)) return;
  }
}

void wait_and_return(bool alt_f1_too) {
  if (key_hook_active)
    wait_for_f1_in_key_table();
  else
    wait_for_bios_key(alt_f1_too);
  display_return();
}

// Each entry ends its line; the ones marked leave an empty line after them.
struct HelpLine {
  const char* text;
  bool gap_after;
};

constexpr HelpLine kHelpLeft[] = {
    {"F1      - Help Screen", false},          {"F2      - Cursor On/Off", false},
    {"F3      - Lower Case On/Off", false},    {"F4      - Joystick Analogue/Digital", false},
    {"F5      - Toggle Palette", true},        {"ALT F1  - Info Screen", false},
    {"ALT F4  - Games Directory", false},      {"ALT F5  - View Text Screen", false},
    {"ALT F6  - View Graphics Screen", false}, {"ALT F7  - Screen Down 1 Page", false},
    {"ALT F8  - Screen Up 1 Page", false},     {"ALT F9  - Cold Reboot", false},
    {"ALT F10 - MS-DOS Shell", false},
};
constexpr HelpLine kHelpRight[] = {
    {"F6      - Toggle 2/4 Colours", false},    {"F7      - Toggle Pixel Width", false},
    {"F8      - Close DOS Files", false},       {"F9      - Reset", false},
    {"F10     - Exit", true},                   {"CTL F1  - Toggle Keyboard Type", false},
    {"CTL F4  - Archive Directory", false},     {"CTL F7  - Screen Down 512 Bytes", false},
    {"CTL F8  - Screen Up 512 Bytes", false},   {"SFT F1  - View Manual", false},
    {"SFT F4  - Workspace Directory", false},   {"SFT F7  - Lower Resolution", false},
    {"SFT F8  - Higher Resolution", false},
};
static_assert(std::size(kHelpLeft) == std::size(kHelpRight), "the two columns run side by side");

template <size_t N>
void print_help_column(const TextWindow& column, const HelpLine (&lines)[N]) {
  select_window(column);
  for (const HelpLine& line : lines) console_print("%s\n\r%s", line.text, line.gap_after ? "\n\r" : "");
}

// The info screen's values, as words.

const char* yes_no(bool value, const char* yes, const char* no) { return value ? yes : no; }

// Map 1 is the all-RAM map.
const char* machine_and_map() { return machine_profile().names[bus.map_type == 1 ? 1 : 0]; }

const char* second_rom_state() {
  if (!machine_profile().has_second_rom) return "Not Available";
  return yes_no(second_rom_loaded, "Loaded", "Not Found");
}

// The BIOS serial parameter byte's rate, by bits 7-5.
constexpr int kBaudRates[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

constexpr const char* kPrinterPortNames[] = {"LPT1", "LPT2", "COM1", "COM2", "None"};
static_assert(std::size(kPrinterPortNames) == static_cast<size_t>(PrinterPort::NoPort) + 1);

const char* printer_destination() {
  return options.printer_to_file ? "File" : kPrinterPortNames[static_cast<int>(options.printer_port)];
}

const char* cursor_name() {
  if (display.cursor_type == 0) return "Off";
  return display.cursor_type == 2 ? "Underline" : "Block";
}

const char* mouse_status() {
  if (joystick.mouse_absent) return "Not Found";
  return yes_no(joystick.mouse_ready, "Installed", "Not Initialised");
}

constexpr const char* kCassetteModeNames[] = {"Closed", "Reading", "Writing"};
static_assert(std::size(kCassetteModeNames) == static_cast<size_t>(CassetteMode::Writing) + 1);

void print_info_left() {
  select_window(kLeftColumn);
  console_print("Architecture:    %s", machine_and_map());
  console_print("\n\rSecond ROM:      %s", second_rom_state());
  console_print("\n\rCartridge Name:  %s", cartridge_info.name);
  console_print("\n\rCartridge Area:  $%04X-$%04X", cartridge_info.area_start, cartridge_info.area_end);
  console_print("\n\rParallel Ports:  %d Found", equipment.parallel_ports);
  console_print("\n\rSerial Ports:    %d Found", equipment.serial_ports);
  console_print("\n\rSerial Baud:     %d", kBaudRates[options.serial_params >> 5 & 7]);
  console_print("\n\rPrinter Support: %s", yes_no(options.printer_advanced, "Advanced", "Basic"));
  console_print("\n\rPrinter Port:    %s", printer_destination());
  console_print("\n\rPrinter <CR>:    %s", yes_no(options.printer_crlf, "<CR><LF>", "<CR>"));
  console_print("\n\rCycles Per IRQ:  %lu", static_cast<unsigned long>(options.cycles_per_irq));
  console_print("\n\rProgram Counter: $%04X", cpu.pc);
}

void print_info_right() {
  select_window(kRightColumn);
  console_print("Lower Case Text: %s", yes_no(display.lower_case_text, "Enabled", "Disabled"));
  console_print("\n\rCursor:          %s", cursor_name());
  console_print("\n\rVGA Initialised: %s", yes_no(display.vga_initialised, "Yes", "No"));
  console_print("\n\rKeyboard Mode:   %s",
                yes_no(options.keyboard_mode == kHardwareMappedKeyboard, "Hardware Mapped", "O/S Breakpoint"));
  console_print("\n\rGame Adapter:    %s", yes_no(equipment.game_adapter, "Present", "Not Found"));
  console_print("\n\rJoystick Device: %s", yes_no(options.use_pc_joystick, "Joystick", "Mouse"));
  console_print("\n\rJoystick Type:   %s", yes_no(joystick.joy_digital, "Digital", "Analogue"));
  console_print("\n\rJoystick Update: Every %d Reads", options.joy_rate);
  console_print("\n\rMouse Status:    %s", mouse_status());
  console_print("\n\rCassette Status: %s", yes_no(cassette.failed, "Failed", "Ready"));
  console_print("\n\rCassette Mode:   %s", kCassetteModeNames[static_cast<int>(cassette.mode)]);
  console_print("\n\rLast DOS File:   %s", cassette.last_dos_name.c_str());
}

void print_display_mode() {
  console_window(1, 22, 80, 25);
  console_set_attribute(kBottomAttribute);
  console_print("         Display Mode:   #%d @ $%04X-$%04X, ", display.wanted_mode, sam.display_base,
                display.display_end);
  if (display.wanted_mode >= 0)
    console_print("%d Colours (Screen 1", 2 + 2 * display.wanted_4col);
  else
    console_print("Text Mode (Screen 0");
  console_print(",%d)", display.wanted_css);
}

}  // namespace

void show_help_screen() {
  open_page("HELP SCREEN");
  print_help_column(kLeftColumn, kHelpLeft);
  print_help_column(kRightColumn, kHelpRight);
  print_prompt();
  wait_and_return(false);
}

void show_info_screen() {
  open_page("INFO SCREEN");
  print_info_left();
  print_info_right();
  print_display_mode();
  print_prompt();
  wait_and_return(true);
}
