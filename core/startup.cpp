#include "core/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "core/address_space.h"
#include "core/fatal_error.h"
#include "core/machine_profile.h"
#include "core/memory_map.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "hardware/vdg_picture.h"
#include "hardware/video_display.h"
#include "media/dgn_loader.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/process.h"
#include "ui/manual.h"
#include "ui/service_interface.h"
#include "core/machine.h"


namespace {

constexpr const char* kVersion = "1.03g";
constexpr const char* kProductName = "ORVELLE EMULATOR";
constexpr const char* kBuildDate = "Feb 27 1994";
constexpr const char* kUserGroup = "WENZ";

struct UsageLine {
  const char* option;
  const char* description;
};

constexpr UsageLine kUsageLines[] = {
    {"/32", "Emulate Dragon 32"},
    {"/64", "Emulate Dragon 64"},
    {"/T", "Emulate Tandy Color Computer"},
    {"/K", "Hardware Keyboard Emulation"},
    {"/Q", "Quadruple Interrupt Frequency"},
    {"/V", "Print Version Information"},
    {"/M", "View Reference Manual Only"},
    {"/G", "Treat Snapshots As Debug Format"},
    {"/W", "Wipe Memory On Entry"},
    {"/P", "Advanced Printer Support"},
    {"/J", "Use PC Joystick To Emulate Dragon Joysticks"},
    {"/Rr", "Set Joystick Sampling Rate r"},
    {"/CRLF", "Turn <CR> To <CR><LF> Translation On (CR=Off)"},
    {"/LPTp", "Select Parallel Printer Port p"},
    {"/COMs", "Select Serial Printer/Comms Port s"},
    {"/Bbaud", "Select Serial Baud Rate (baud=1200,2400,4800,9600)"},
    {"/FILE", "Redirect Printer Output To DOS File"},
};

const char* program_path = "orvelle";

// Asked for with /?, the usage is an answer (status 0); after an option that
// cannot be read, it reports a failure (status 1).
[[noreturn]] void print_usage(int status) {
  std::printf("\n%s V%s\n", kProductName, kVersion);
  std::printf("Usage: %s [options] [cartfile[.dgn]]\n", program_path);
  for (const UsageLine& line : kUsageLines) std::printf("\t%s\t%s\n", line.option, line.description);
  pc_exit(status);
}

// ---- Equipment ----

void read_equipment() {
  equipment.equipment_word = bios_equipment_word();
  equipment.parallel_ports = equipment.equipment_word >> 14 & 3;
  equipment.serial_ports = equipment.equipment_word >> 9 & 7;
  equipment.game_adapter = (equipment.equipment_word & 0x0100) ? 0 : 1;
  if (equipment.parallel_ports >= 1)
    options.printer_port = PrinterPort::Lpt1;
  else if (equipment.serial_ports >= 1)
    options.printer_port = PrinterPort::Com1;
  else
    options.printer_port = PrinterPort::NoPort;
}

// ---- Options ----

// Each option parser gets the text after its letter, moves past what it
// accepts and returns false when the text is not a form of the option.
using OptionParser = bool (*)(const char*& rest);

// Consumes word when the text starts with it, without regard to case.
bool accept(const char*& rest, const char* word) {
  const size_t length = std::strlen(word);
  if (strncasecmp(rest, word, length) != 0) return false;
  rest += length;
  return true;
}

void accept_optional(const char*& rest, const char* word) { accept(rest, word); }

bool parse_dragon32(const char*& rest) {
  accept_optional(rest, "2");
  accept_optional(rest, "K");
  options.requested_architecture = static_cast<uint8_t>(Architecture::Dragon32);
  return true;
}

bool parse_dragon64(const char*& rest) {
  accept_optional(rest, "4");
  accept_optional(rest, "K");
  options.requested_architecture = static_cast<uint8_t>(Architecture::Dragon64);
  return true;
}

bool parse_tandy(const char*&) {
  options.requested_architecture = static_cast<uint8_t>(Architecture::TandyCoCo);
  return true;
}

bool parse_keyboard(const char*&) {
  options.keyboard_mode ^= 1;
  return true;
}

// However often it is given, a field still takes at least one cycle.
bool parse_quadruple(const char*&) {
  options.cycles_per_irq = std::max(options.cycles_per_irq >> 2, 1u);
  return true;
}

bool parse_version(const char*&) {
  std::printf("\n%s\nVersion: %s\n", kProductName, kVersion);
  pc_exit(0);
}

bool parse_build(const char*&) {
  std::printf("\nThis release built %s for %s.\n", kBuildDate, kUserGroup);
  pc_exit(0);
}

bool parse_manual(const char*&) {
  frontend_start();  // the manual is read on the PC screen, before the emulation starts
  view_manual();
  pc_exit(0);
}

bool parse_snapshot_debug(const char*&) {
  options.snapshot_debug_format = true;
  return true;
}

bool parse_wipe(const char*&) {
  options.wipe_memory = true;
  return true;
}

bool parse_printer_advanced(const char*&) {
  options.printer_advanced = true;
  return true;
}

bool parse_joystick(const char*& rest) {
  accept_optional(rest, "OY");
  if (!equipment.game_adapter) fatal_error("Game Adapter Not Found", false);
  options.use_pc_joystick = true;
  return true;
}

bool parse_joystick_rate(const char*& rest) {
  if (!std::isdigit(static_cast<unsigned char>(*rest))) fatal_error("Incorrect /R Option Format", false);
  unsigned value = 0;
  bool out_of_range = false;
  for (; std::isdigit(static_cast<unsigned char>(*rest)); ++rest) {
    value = value * 10 + (*rest - '0');
    if (value > 255) {
      out_of_range = true;
      value = 256;  // keeps the sum small however many digits follow
    }
  }
  if (out_of_range) fatal_error("/R Option Out Of Range", false);
  options.joy_rate = static_cast<uint8_t>(value);
  return true;
}

// A port option that names equipment the PC lacks stops the program.
void select_printer_port(PrinterPort port, int ports_present, int ports_needed, const char* missing_message) {
  if (ports_present < ports_needed) fatal_error(missing_message, false);
  options.printer_port = port;
}

bool parse_c_option(const char*& rest) {
  if (accept(rest, "RLF")) {
    options.printer_crlf = true;
  } else if (accept(rest, "R")) {
    options.printer_crlf = false;
  } else if (accept(rest, "OM1")) {
    select_printer_port(PrinterPort::Com1, equipment.serial_ports, 1, "COM1 Not Found");
  } else if (accept(rest, "OM2")) {
    select_printer_port(PrinterPort::Com2, equipment.serial_ports, 2, "COM2 Not Found");
  } else {
    return false;
  }
  return true;
}

bool parse_lpt(const char*& rest) {
  if (accept(rest, "PT1")) {
    select_printer_port(PrinterPort::Lpt1, equipment.parallel_ports, 1, "LPT1 Not Found");
  } else if (accept(rest, "PT2")) {
    select_printer_port(PrinterPort::Lpt2, equipment.parallel_ports, 2, "LPT2 Not Found");
  } else {
    return false;
  }
  return true;
}

struct BaudRate {
  const char* digits;
  uint16_t serial_params;
};

constexpr BaudRate kBaudRates[] = {{"1200", 0x0080}, {"2400", 0x00A0}, {"4800", 0x00C0}, {"9600", 0x00E0}};

bool parse_baud(const char*& rest) {
  for (const BaudRate& rate : kBaudRates) {
    if (accept(rest, rate.digits)) {
      options.serial_params = rate.serial_params;
      return true;
    }
  }
  return false;
}

bool parse_printer_file(const char*& rest) {
  accept_optional(rest, "ILE");
  options.printer_to_file = true;
  return true;
}

struct OptionEntry {
  char letter;  // upper case
  OptionParser parse;
};

constexpr OptionEntry kOptions[] = {
    {'3', parse_dragon32},        {'6', parse_dragon64},     {'T', parse_tandy},
    {'K', parse_keyboard},        {'Q', parse_quadruple},    {'V', parse_version},
    {'D', parse_build},           {'M', parse_manual},       {'G', parse_snapshot_debug},
    {'W', parse_wipe},            {'P', parse_printer_advanced}, {'J', parse_joystick},
    {'R', parse_joystick_rate},   {'C', parse_c_option},     {'L', parse_lpt},
    {'B', parse_baud},            {'F', parse_printer_file},
};

OptionParser find_option(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const OptionEntry& entry : kOptions)
    if (entry.letter == upper) return entry.parse;
  return nullptr;
}

bool starts_option(char c) { return c == '/' || c == '-'; }

// The cartridge name is the text up to its first full stop.
void set_cartridge_name(const char* text) {
  options.cartridge_name.assign(text, std::strcspn(text, "."));
  options.cartridge_named = true;
}

void parse_argument(const char* argument) {
  const char* rest = argument;
  while (starts_option(*rest)) {
    const char letter = rest[1];
    const OptionParser parse = letter ? find_option(letter) : nullptr;
    if (!parse) print_usage(letter == '?' ? 0 : 1);
    rest += 2;
    if (!parse(rest)) print_usage(1);
  }
  if (*rest || rest == argument) set_cartridge_name(rest);
}

// ---- Memory and ROM images ----

// Emulated memory starts zero-filled, so every run begins the same.
std::unique_ptr<uint8_t[]> allocate_block(uint32_t size, const char* failure_message) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) fatal_error(failure_message, false);
  return block;
}

// Where the images were looked for, in the words of the terminal.
std::string search_places() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return std::string("in ") + kImageDirectory + "/ and in " + (error ? "the current directory" : here.string()) +
         " (letter case ignored)";
}

constexpr uint32_t kIdentificationOffset = kIdentificationByte - kUpperHalf;  // in the ROM image's data

// The terminal line after a ROM image was not found: which files, where, and where to read more.
std::string rom_search_advice(const std::string& files) {
  return "orvelle: looked for " + files + " " + search_places() +
         "; each is a ROM dump (16 KB, or 32 KB for a Dragon 64 pair) or a program file, see \"ROM images\" "
         "in README.md";
}

constexpr const char* kCorruptRom = "ROM File Appears To Be Corrupt";

Architecture identify_rom() {
  const uint8_t id = bus.address_space[kIdentificationByte];
  for (const MachineProfile& profile : kMachineProfiles)
    if (profile.identification == id) return profile.architecture;
  fatal_error(kCorruptRom, false);
}

// An image whose data stop short of the identification byte would be
// identified from whatever memory held there before.
bool load_rom_image(const char* name) {
  uint32_t data_bytes = 0;
  if (!load_dgn_image(name, DgnLoadMode::Rom, &data_bytes)) return false;
  if (data_bytes <= kIdentificationOffset) fatal_error(kCorruptRom, false);
  return true;
}

// Returns the name of the image that holds the machine's ROM now.
const char* load_rom_images() {
  const char* loaded = "dragrom";
  if (!load_rom_image(loaded)) {
    loaded = "tandyrom";
    if (!load_rom_image(loaded))
      fatal_error("Cannot Find ROM File", false, rom_search_advice("dragrom.dgn, then tandyrom.dgn,").c_str());
  }
  bus.architecture = identify_rom();
  const uint8_t requested = options.requested_architecture;
  if (requested == kNoArchitecture || requested == static_cast<uint8_t>(bus.architecture)) return loaded;
  const MachineProfile& wanted = machine_profile(static_cast<Architecture>(requested));
  if (!load_rom_image(wanted.rom_file))
    fatal_error(wanted.rom_read_error, false, rom_search_advice(std::string(wanted.rom_file) + ".dgn").c_str());
  bus.architecture = identify_rom();
  if (static_cast<uint8_t>(bus.architecture) != requested) fatal_error("ROM File Does Not Agree With Filename", false);
  return wanted.rom_file;
}

void allocate_address_space() {
  bus.address_space = allocate_block(kAddressSpaceSize, "Cannot Allocate 64K Address Space");
  if (options.wipe_memory) std::memset(bus.address_space.get(), 0, kIoPage);
}

// Without "d64rom2", a 32 KB dump of both ROMs supplies the second.
void allocate_upper_memory(const char* main_rom) {
  if (!machine_profile().has_upper_ram) return;
  bus.upper_ram = allocate_block(kUpperRamSize, "Cannot Allocate Upper 32K RAM");
  if (!machine_profile().has_second_rom) return;
  bus.second_rom = allocate_block(kSecondRomSize, "Cannot Allocate Memory For Second ROM");
  second_rom_loaded =
      load_dgn_image("d64rom2", DgnLoadMode::SecondRom) || load_dgn_image(main_rom, DgnLoadMode::SecondRomOfPair);
  if (second_rom_loaded) {
    bus.second_rom[0x3FF0] = '6';
    bus.second_rom[0x3FF1] = '4';
  }
}

// A missing cartridge is no error, but one the user named is worth a word.
void load_cartridge() {
  if (load_dgn_image(options.cartridge_name.c_str(), DgnLoadMode::Cartridge)) return;
  cartridge_info = CartridgeInfo{};  // "None", $C000-$C000
  if (!options.cartridge_named) return;
  std::fprintf(stderr, "orvelle: no cartridge: found no program file %s.dgn %s; running without one\n",
               options.cartridge_name.c_str(), search_places().c_str());
}

// The headless frontend's field limit ends a run as the exit key does.
void end_run_at_limit() { fatal_error("Break", true); }

// The emulator service interface's pointer and signature bytes.
void write_service_bytes() {
  bus.address_space[kServicePointer] = kServiceArea >> 8;
  bus.address_space[kServicePointer + 1] = kServiceArea & 0xFF;
  bus.address_space[kServiceRegisterCall] = 0x00;
  bus.address_space[kServiceBlockCall] = 0x00;
}

}  // namespace

void read_command_line(int argc, char** argv) {
  if (argc > 0) program_path = argv[0];
  read_equipment();
  for (int k = 1; k < argc; ++k) parse_argument(argv[k]);
  pc_set_stop_handler(end_run_at_limit);
}

void startup(int argc, char** argv) {
  read_command_line(argc, argv);
  frontend_start();
  text_screen_init();
  allocate_address_space();
  allocate_upper_memory(load_rom_images());
  load_cartridge();
  if (options.keyboard_mode == kHardwareMappedKeyboard) install_key_hook();
  // The last cell of the emulated text screen must not scroll the window.
  console_set_line_wrap(LineWrap::SameRow);
  write_service_bytes();
  io_install_service(service_call);
  machine_picture_install(machine_picture_for_frontend);
  emulator_reset();
  sam.display_base = 0x0400;
  display_init(true);
}
