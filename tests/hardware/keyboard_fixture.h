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
#include "core/machine.h"
#include "support/fresh_machine.h"

class KeyboardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_pc();
    fresh_machine();
  }

  void TearDown() override {
    reset_pc();
    machine = Machine{};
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
