// A Dragon 32 with fresh memory in a scratch directory, whose ROM cassette
// routines are left to the main loop's interception, for the cassette and
// snapshot tests. Fixture programs call the routines' entry points as the
// ROM's own code would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cpu_test_fixture.h"
#include "core/main_loop.h"
#include "hardware/io_page.h"
#include "hardware/keyboard.h"
#include "media/virtual_cassette.h"
#include "support/mini_assembler.h"
#include "support/pc_input.h"
#include "support/test_support.h"

using Bytes = std::vector<uint8_t>;

// The Dragon ROM's cassette routines.
constexpr uint16_t kReadBitEntry = 0xBDA5;
constexpr uint16_t kReadByteEntry = 0xBDAD;
constexpr uint16_t kWriteByteEntry = 0xBE12;
constexpr uint16_t kCloseEntry = 0xBDE6;
constexpr uint16_t kTapeNameAddress = 0x01D2;
constexpr uint16_t kBlockTypeAddress = 0x007C;
constexpr uint16_t kStackTop = 0x7F00;

class MediaMachine : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    forget_cassette();
    // A routine that is not intercepted runs into BRA * and never returns.
    for (uint16_t entry : {kReadBitEntry, kReadByteEntry, kWriteByteEntry, kCloseEntry}) load(entry, {0x20, 0xFE});
  }

  void TearDown() override {
    forget_cassette();
    reset_pc_input();
    key_hook_active = false;
    MachineTest::TearDown();
  }

  // Closes the tape as F8 does and starts the recorder afresh.
  static void forget_cassette() {
    cassette_close(true);
    cassette = VirtualCassette{};
  }

  // The name as the ROM stores it, through the bus.
  static void capture_tape_name(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) mem_write(uint16_t(kTapeNameAddress + i), uint8_t(name[i]));
  }

  void load_bytes(uint16_t addr, const Bytes& bytes) {
    for (uint8_t byte : bytes) bus.address_space[addr++] = byte;
  }
  Bytes memory(uint16_t addr, size_t count) const {
    return Bytes(bus.address_space.get() + addr, bus.address_space.get() + addr + count);
  }

  // Places the program and runs it from its origin until it reaches one of
  // its stop labels (each a BRA * ); returns the label reached, or "" when the
  // pass limit ran out first.
  std::string run_program(const MiniAssembler& program, uint16_t origin,
                          std::initializer_list<const char*> stops = {"done"}, long max_passes = 3'000'000) {
    program.place(bus.address_space.get());
    cpu.pc = origin;
    for (long pass = 0; pass < max_passes; ++pass) {
      for (const char* stop : stops)
        if (cpu.pc == program.address_of(stop)) return stop;
      main_loop_pass();
    }
    return "";
  }

  ScratchDirectory scratch;
};

// Fixture program pieces.

inline void store_tape_name(MiniAssembler& program, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    program.emit({0x86, uint8_t(name[i])})                   // LDA #c
        .emit({0xB7}).word(uint16_t(kTapeNameAddress + i));  // STA $01D2+i
  }
}

inline MiniAssembler program_start(uint16_t origin, std::string_view tape_name) {
  MiniAssembler program(origin);
  program.emit({0x10, 0xCE}).word(kStackTop);  // LDS #$7F00
  store_tape_name(program, tape_name);
  return program;
}

inline void stop_here(MiniAssembler& program, const char* name) { program.label(name).branch(0x20, name); }
