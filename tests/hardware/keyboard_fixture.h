// A machine with fresh memory, keyboard, joystick and PC devices, for the
// keyboard, joystick and function-key tests. Keys reach it as scan codes sent
// to the PC keyboard port, or from a key script run by the headless frontend.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/machine_config.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/joystick.h"
#include "hardware/keyboard.h"
#include "hardware/video_display.h"
#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/keyboard_port.h"
#include "platform/mouse.h"
#include "support/pc_input.h"

class KeyboardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_pc();
    bus = BusState{};
    bus.address_space = new uint8_t[kAddressSpaceSize]();
    bus.upper_ram = new uint8_t[kUpperRamSize]();
    display = DisplayState{};
    display.display_start = 0xFFFF;  // no shown window: no write reaches the display
    display.display_end = 0x0000;
    keyboard = KeyboardState{};
    key_hook_active = false;
    joystick = JoystickState{};
    options = EmulatorOptions{};
    sam = SamState{};
    loop = LoopState{};
    cpu = CpuState{};
    trace_on = false;
  }

  void TearDown() override {
    reset_pc();
    keyboard = KeyboardState{};
    key_hook_active = false;
    delete[] bus.address_space;
    delete[] bus.upper_ram;
    bus = BusState{};
  }

  // A fresh machine for the next case of a table.
  void renew() {
    TearDown();
    SetUp();
  }

  static void reset_pc() {
    reset_pc_input();
    mouse_install(false);
  }

  // Bytes from the PC keyboard, as its controller receives them.
  static void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) keyboard_port_send(byte);
  }

  // Starts the headless frontend on a key script and runs its first poll, in
  // which the first key goes down.
  static void start_script(const char* keys) {
    frontend_stop();
    setenv("ORVELLE_KEYS", keys, 1);
    frontend_start();
    pc_poll();
  }

  static void enter_hardware_mode() {
    options.keyboard_mode = kHardwareMappedKeyboard;
    install_key_hook();
    key_hook_active = true;
  }

  static uint8_t column_byte(int column) { return bus.address_space[kColumnBytes + column]; }
  static uint8_t& ram(uint16_t addr) { return bus.address_space[addr]; }
};
