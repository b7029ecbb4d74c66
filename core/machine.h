// The emulated machine as one record: every subject's state, each written by
// its own module, so a fresh machine is one assignment (machine = Machine{}).
#pragma once

#include "core/bus_state.h"
#include "core/cpu_decode.h"
#include "core/cpu_registers.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/printer.h"
#include "hardware/sound.h"
#include "hardware/video_display.h"
#include "media/dgn_loader.h"
#include "media/virtual_cassette.h"

struct Machine {
  PcEquipment equipment;    // start-up
  EmulatorOptions options;  // start-up and the commands that change a setting
  CpuState cpu;             // processor
  DecodeState decode;       // processor
  BusState bus;             // address space
  SamState sam;             // I/O page
  DisplayState display;     // video display
  KeyboardState keyboard;   // keyboard
  JoystickState joystick;   // joystick and mouse
  LoopState loop;           // main loop and debug monitor
  CartridgeInfo cartridge;  // cartridge loading
  VirtualCassette cassette; // virtual cassette
  PrinterState printer;     // printer output
  SoundState sound;         // sound output
};

extern Machine machine;

// The names the modules use for their parts of the machine.
inline PcEquipment& equipment = machine.equipment;
inline EmulatorOptions& options = machine.options;
inline CpuState& cpu = machine.cpu;
inline DecodeState& decode_state = machine.decode;
inline BusState& bus = machine.bus;
inline SamState& sam = machine.sam;
inline DisplayState& display = machine.display;
inline KeyboardState& keyboard = machine.keyboard;
inline JoystickState& joystick = machine.joystick;
inline LoopState& loop = machine.loop;
inline CartridgeInfo& cartridge_info = machine.cartridge;
inline VirtualCassette& cassette = machine.cassette;
inline PrinterState& printer = machine.printer;
inline SoundState& sound = machine.sound;
inline bool& trace_on = machine.loop.trace_on;
inline uint32_t& cycle_count = machine.loop.cycle_count;
inline bool& key_hook_active = machine.keyboard.key_hook_active;
inline bool& second_rom_loaded = machine.bus.second_rom_loaded;
