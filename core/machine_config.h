// What machine is emulated and the settings the command line makes.
#pragma once
#include <cstdint>
#include <string>

enum class Architecture : uint8_t { Dragon32 = 0, Dragon64 = 1, TandyCoCo = 2 };
// requested_architecture holds this when no machine option was given.
constexpr uint8_t kNoArchitecture = 3;

enum class PrinterPort : uint8_t { Lpt1 = 0, Lpt2 = 1, Com1 = 2, Com2 = 3, NoPort = 4 };

enum KeyboardMode : uint8_t { kOsBreakpointKeyboard = 0, kHardwareMappedKeyboard = 1 };

// The PC equipment read once at start-up.
struct PcEquipment {
  uint16_t equipment_word = 0;
  int parallel_ports = 0;
  int serial_ports = 0;
  int game_adapter = 0;
};

struct EmulatorOptions {
  uint8_t requested_architecture = kNoArchitecture;
  uint8_t keyboard_mode = kOsBreakpointKeyboard;
  uint32_t cycles_per_irq = 17800;
  bool wipe_memory = false;
  bool snapshot_debug_format = false;
  bool printer_advanced = false;
  bool use_pc_joystick = false;
  uint8_t joy_rate = 28;
  bool printer_crlf = false;
  PrinterPort printer_port = PrinterPort::NoPort;
  uint16_t serial_params = 0x00A0;
  bool printer_to_file = false;
  std::string cartridge_name = "cartrige";
  bool cartridge_named = false;  // the command line named the cartridge
};

