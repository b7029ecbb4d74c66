// Whole runs of a cartridge plugged in at start-up: its CART line drives CB1
// of PIA 1, and where the field limit finds the program shows whether the
// ROM's FIRQ handler jumped into the cartridge.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/startup.h"
#include "platform/bios.h"
#include "support/mini_assembler.h"
#include "support/pc_input.h"
#include "support/test_support.h"
#include "core/machine.h"

namespace {

constexpr uint16_t kRomStart = 0x8000;
constexpr uint16_t kCartridgeStart = 0xC000;

// A ROM that programs $FF23 with control, unmasks FIRQ and idles; its FIRQ
// handler enters the cartridge when CB1's flag is set, as the machines' ROMs do.
MiniAssembler rom_program(uint8_t control) {
  MiniAssembler program(kRomStart);
  program.emit({0x10, 0xCE, 0x7F, 0x00})          // LDS #$7F00
      .emit({0x86, control, 0xB7, 0xFF, 0x23})  // LDA #control, STA $FF23
      .emit({0x1C, 0xAF})                       // ANDCC #$AF: I and F clear
      .label("idle").branch(0x20, "idle")       // BRA idle
      .label("firq").emit({0x7D, 0xFF, 0x23})   // TST $FF23
      .branch(0x2B, "cartridge")                // BMI cartridge
      .emit({0x3B})                             // RTI
      .label("cartridge").emit({0x7E, kCartridgeStart >> 8, kCartridgeStart & 0xFF});  // JMP $C000
  return program;
}

// A 16 KB ROM image file for the machine whose identification byte is given.
std::vector<uint8_t> rom_file(const MiniAssembler& program, uint8_t identification) {
  std::vector<uint8_t> rom(0x4000, 0x12);  // NOP
  const std::vector<uint8_t> code = program.finish();
  std::copy(code.begin(), code.end(), rom.begin());
  rom[0xBEC0 - kRomStart] = identification;
  const auto vector = [&rom](uint16_t at, uint16_t target) {
    rom[at - kRomStart] = static_cast<uint8_t>(target >> 8);
    rom[at - kRomStart + 1] = static_cast<uint8_t>(target);
  };
  vector(0xBFF6, program.address_of("firq"));
  vector(0xBFFE, kRomStart);
  const uint8_t header[] = {0xA1, 'R', 'O', 'M', ' ', ' ', ' ', ' ', ' ', 2, 0, 0, 0x80, 0x00, 0x80, 0x00};
  std::vector<uint8_t> file(std::begin(header), std::end(header));
  file.resize(sizeof header + rom.size());
  std::copy(rom.begin(), rom.end(), file.begin() + sizeof header);
  return file;
}

// A cartridge that stays at its first instruction.
std::vector<uint8_t> cartridge_file() {
  return {0xA1, 'A', 'U', 'T', 'O', 'S', 'T', 'R', 'T', 2, 0, 0, 0xC0, 0x00, 0xC0, 0x00, 0x20, 0xFE};  // BRA *
}

std::string break_line(uint16_t pc) {
  char line[64];
  std::snprintf(line, sizeof line, "ORVELLE <DEBUG>: Break @ %04X\n", pc);
  return line;
}

class CartridgeStart : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    reset_pc_input();
    bios_set_equipment(1, 1, false);
    machine = Machine{};
  }

  // Runs the emulator for 50 fields; returns its last line.
  static std::string run(std::vector<std::string> arguments) {
    setenv("ORVELLE_FIELDS", "50", 1);
    arguments.insert(arguments.begin(), "orvelle");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    ExitTrap trap;
    testing::internal::CaptureStdout();
    try {
      startup(static_cast<int>(argv.size()), argv.data());
      main_loop();
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    return testing::internal::GetCapturedStdout();
  }

  ScratchDirectory scratch;
};

TEST_F(CartridgeStart, TheCartLineStartsTheCartridgeOnlyWhenItsInterruptIsEnabled) {
  struct Case {
    const char* name;
    uint8_t identification;
    uint8_t control;  // what the ROM writes to $FF23
    bool plugged_in;
    bool starts;
  };
  const Case cases[] = {
      {"dragon, enabled", 0x00, 0x37, true, true},
      {"coco, enabled", 0x80, 0x37, true, true},
      {"dragon, disabled", 0x00, 0x36, true, false},
      {"coco, disabled", 0x80, 0x36, true, false},
      {"dragon, no cartridge", 0x00, 0x37, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    ScratchDirectory directory;
    const MiniAssembler program = rom_program(c.control);
    write_file("dragrom.dgn", rom_file(program, c.identification));
    if (c.plugged_in) write_file("game.dgn", cartridge_file());
    const std::string line = c.plugged_in ? run({"game"}) : run({});
    EXPECT_EQ(line, break_line(c.starts ? kCartridgeStart : program.address_of("idle")));
    EXPECT_EQ(cpu.f, c.starts ? 1 : 0);
  }
}

}  // namespace
