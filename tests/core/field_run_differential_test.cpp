// One instruction run back to back by the field loop against the same
// instruction run by the traced pass, from random processor states: every
// opcode, every page-2 and page-3 opcode, every TFR and EXG post-byte and
// every indexed post-byte of a few indexed instructions must leave the same
// registers, flags, cycles, memory and the addresses the monitor runs to.
// Then short programs run through the bus's page tables against the same
// programs run with every access on the full path: the watched bytes, the
// shown video window, the I/O page and the memory maps must see the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <cstring>

#include "core/address_space.h"
#include "core/cpu_state.h"
#include "core/main_loop.h"
#include "core/machine.h"
#include "hardware/video_display.h"
#include "platform/pc_screen.h"
#include "support/fresh_machine.h"
#include "trace_window_fixture.h"

namespace {

constexpr uint16_t kInstruction = 0x4000;
constexpr int kStatesPerCase = 3;

struct Outcome {
  CpuState cpu;
  uint32_t cycles = 0;
  uint16_t return_addr = 0;
  uint16_t next_pc = 0;
  bool waits_for_interrupt = false;  // left set, a CWAI or SYNC would not have ended its field
  std::vector<uint8_t> memory;
};

// Random RAM and ROM below the I/O page, the same for every run.
const std::vector<uint8_t>& random_memory() {
  static const std::vector<uint8_t> memory = [] {
    std::vector<uint8_t> bytes(kIoPage);
    std::mt19937 random(1809);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }();
  return memory;
}

// Registers anywhere in RAM, so that stacks and index registers address
// memory rather than the I/O page.
CpuState random_state(std::mt19937& random) {
  const auto ram_word = [&random] { return static_cast<uint16_t>(random() & 0x7FFF); };
  CpuState state;
  state.s = ram_word();
  state.u = ram_word();
  state.x = ram_word();
  state.y = ram_word();
  state.d = static_cast<uint16_t>(random());
  state.dp = static_cast<uint8_t>(random() & 0x7F);
  cc_unpack(static_cast<uint8_t>(random()));  // through the machine's own packing
  state.c = cpu.c, state.v = cpu.v, state.z = cpu.z, state.n = cpu.n;
  state.i = cpu.i, state.h = cpu.h, state.f = cpu.f, state.e = cpu.e;
  return state;
}

// The instruction's bytes with random operand bytes after them; an operand's
// first byte stays below $FF so that extended addresses miss the I/O page.
std::vector<uint8_t> with_operands(std::vector<uint8_t> bytes, std::mt19937& random) {
  while (bytes.size() < 5) bytes.push_back(static_cast<uint8_t>(random() % 0xFF));
  return bytes;
}

class FieldRunDifferentialTest : public TraceWindowTest {
 protected:
  // Runs the instruction from the state as the last of a field, so that
  // exactly one instruction runs whichever way it goes.
  static Outcome run_once(const std::vector<uint8_t>& bytes, const CpuState& state, bool traced) {
    fresh_machine();
    std::copy(random_memory().begin(), random_memory().end(), bus.address_space.get());
    std::copy(bytes.begin(), bytes.end(), bus.address_space.get() + kInstruction);
    cpu = state;
    cpu.pc = kInstruction;
    cycle_count = options.cycles_per_irq - 1;
    trace_on = traced;
    if (traced) {
      main_loop_pass();
    } else {
      main_loop_field();
    }
    Outcome outcome;
    outcome.cpu = cpu;
    outcome.cycles = decode_state.cycles;
    outcome.return_addr = decode_state.return_addr;
    outcome.next_pc = decode_state.next_pc;
    outcome.waits_for_interrupt = decode_state.waits_for_interrupt;
    outcome.memory.assign(bus.address_space.get(), bus.address_space.get() + kAddressSpaceSize);
    return outcome;
  }

  static void expect_same_both_ways(const std::vector<uint8_t>& instruction, uint32_t seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < kStatesPerCase; ++round) {
      const std::vector<uint8_t> bytes = with_operands(instruction, random);
      const CpuState state = random_state(random);
      const Outcome traced = run_once(bytes, state, true);
      const Outcome back_to_back = run_once(bytes, state, false);
      SCOPED_TRACE(::testing::Message() << "bytes " << std::hex << int(bytes[0]) << ' ' << int(bytes[1]) << ' '
                                        << int(bytes[2]) << ' ' << int(bytes[3]) << " round " << round);
      const CpuState& a = traced.cpu;
      const CpuState& b = back_to_back.cpu;
      EXPECT_EQ(a.pc, b.pc);
      EXPECT_EQ(a.s, b.s);
      EXPECT_EQ(a.u, b.u);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.d, b.d);
      EXPECT_EQ(a.dp, b.dp);
      const uint8_t flags_a[8] = {a.c, a.v, a.z, a.n, a.i, a.h, a.f, a.e};
      const uint8_t flags_b[8] = {b.c, b.v, b.z, b.n, b.i, b.h, b.f, b.e};
      EXPECT_TRUE(std::equal(flags_a, flags_a + 8, flags_b)) << "flags (C V Z N I H F E)";
      EXPECT_EQ(traced.cycles, back_to_back.cycles);
      EXPECT_EQ(traced.return_addr, back_to_back.return_addr);
      EXPECT_EQ(traced.next_pc, back_to_back.next_pc);
      EXPECT_EQ(traced.waits_for_interrupt, back_to_back.waits_for_interrupt);
      const auto differ = std::mismatch(traced.memory.begin(), traced.memory.end(), back_to_back.memory.begin());
      EXPECT_TRUE(differ.first == traced.memory.end())
          << "memory differs at $" << std::hex << (differ.first - traced.memory.begin());
    }
  }
};

TEST_F(FieldRunDifferentialTest, EveryOpcodeWithAndWithoutAPagePrefix) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    const uint8_t op = static_cast<uint8_t>(opcode);
    expect_same_both_ways({op}, opcode);
    expect_same_both_ways({0x10, op}, 0x1000 + opcode);
    expect_same_both_ways({0x11, op}, 0x1100 + opcode);
  }
}

TEST_F(FieldRunDifferentialTest, EveryTransferAndExchangePostByte) {
  for (int post = 0; post < 256; ++post) {
    const uint8_t byte = static_cast<uint8_t>(post);
    expect_same_both_ways({0x1F, byte}, 0x1F00 + post);  // TFR
    expect_same_both_ways({0x1E, byte}, 0x1E00 + post);  // EXG
  }
}

TEST_F(FieldRunDifferentialTest, EveryIndexedPostByte) {
  // LDA, STA, LEAX, LEAS, INC, JSR, LDD, JMP, and LDY behind the page-2 prefix.
  const std::vector<std::vector<uint8_t>> opcodes = {{0xA6}, {0xA7}, {0x30}, {0x32}, {0x6C},
                                                     {0xAD}, {0xEC}, {0x6E}, {0x10, 0xAE}};
  for (const std::vector<uint8_t>& opcode : opcodes) {
    for (int post = 0; post < 256; ++post) {
      std::vector<uint8_t> bytes = opcode;
      bytes.push_back(static_cast<uint8_t>(post));
      expect_same_both_ways(bytes, static_cast<uint32_t>(opcode.back() << 8 | post));
    }
  }
}

// ---- The page tables against the full path ----

struct BusOutcome {
  CpuState cpu;
  std::vector<uint8_t> memory;
  std::vector<uint8_t> upper_ram;
  uint8_t map_type = 0;
  uint8_t case_flag = 0;
  std::vector<uint8_t> tape_name;
  uint16_t display_start = 0;
  uint16_t display_end = 0;
  std::vector<uint8_t> screen;  // the PC screen's text cells, cursor and picture
};

struct PageTableCase {
  const char* name;
  Architecture architecture;
  uint8_t vdg;       // $FF22 and the SAM's mode and display offset, set before the program runs
  uint8_t sam_mode;
  uint16_t display_base;
  std::vector<uint8_t> program;  // at kInstruction; its instructions run one after another
  int instructions;
  int field_point_after = -1;  // the instruction after which the display follows the SAM, as at a field point
};

constexpr uint8_t kTextVdg = 0x00;
constexpr uint8_t kGraphicsVdg = 0xF0;  // the densest graphics mode, 6144 bytes
constexpr uint8_t kGraphicsSamMode = 6;

class PageTableDifferentialTest : public MachineTest {
 protected:
  // Runs the case's program. With tables, they are made once before it, as
  // the field loop makes them, and the bus must keep them up to date. Without,
  // every instruction starts with the tables empty, so that each access takes
  // the full path (until an I/O write in the instruction makes them again).
  static BusOutcome run_case(const PageTableCase& c, bool tables) {
    fresh_machine();
    pc_screen = PcScreen{};
    bus.architecture = c.architecture;
    std::copy(random_memory().begin(), random_memory().end(), bus.address_space.get());
    std::mt19937 random(6809);
    for (uint32_t i = 0; i < kUpperRamSize; ++i) bus.upper_ram[i] = static_cast<uint8_t>(random());
    for (uint32_t i = 0; i < kSecondRomSize; ++i) bus.second_rom[i] = static_cast<uint8_t>(random());
    for (uint16_t addr = kIoPage; addr < kPiaEnd; ++addr) bus.address_space[addr] = 0;
    std::copy(c.program.begin(), c.program.end(), bus.address_space.get() + kInstruction);
    sam.sam_video_mode = c.sam_mode;
    sam.display_base = c.display_base;
    bus.address_space[kPia1DataB] = c.vdg;
    text_screen_init();
    display_set_vdg(c.vdg);
    display_init(true);
    cpu = CpuState{};
    cpu.s = 0x7F00;
    cpu.pc = kInstruction;
    if (tables) bus_refresh_pages();
    for (int i = 0; i < c.instructions; ++i) {
      if (!tables) {
        bus.plain_read_limit = 0;
        bus.read_pages = {};
        bus.write_pages = {};
        bus.pages_made_for = {};
      }
      cpu_fetch_opcode();
      cpu_execute();
      if (i == c.field_point_after) {
        display_check();
        if (tables) bus_refresh_pages();  // as the field loop does when it starts again
      }
    }
    BusOutcome outcome;
    outcome.cpu = cpu;
    outcome.memory.assign(bus.address_space.get(), bus.address_space.get() + kAddressSpaceSize);
    outcome.upper_ram.assign(bus.upper_ram.get(), bus.upper_ram.get() + kUpperRamSize);
    outcome.map_type = bus.map_type;
    outcome.case_flag = bus.case_flag;
    outcome.tape_name.assign(std::begin(cassette.tape_name), std::end(cassette.tape_name));
    outcome.display_start = display.display_start;
    outcome.display_end = display.display_end;
    const auto* cells = reinterpret_cast<const uint8_t*>(pc_screen.cells);
    outcome.screen.assign(cells, cells + sizeof(pc_screen.cells));
    outcome.screen.push_back(static_cast<uint8_t>(pc_screen.cursor_column));
    outcome.screen.push_back(static_cast<uint8_t>(pc_screen.cursor_row));
    const auto* picture = &pc_screen.pixels[0][0];
    outcome.screen.insert(outcome.screen.end(), picture, picture + sizeof(pc_screen.pixels));
    return outcome;
  }
};

TEST_F(PageTableDifferentialTest, ProgramsSeeTheSameBusWithAndWithoutTheTables) {
  const PageTableCase cases[] = {
      {"text screen: its first and last bytes, a word across its start, RAM beside it",
       Architecture::Dragon32, kTextVdg, 0, 0x0400,
       {0x86, 0x41,        // LDA #$41
        0xB7, 0x04, 0x00,  // STA $0400
        0xB7, 0x05, 0xFF,  // STA $05FF
        0xCC, 0x42, 0x43,  // LDD #$4243
        0xFD, 0x03, 0xFF,  // STD $03FF
        0xFD, 0x06, 0x00,  // STD $0600
        0xA7, 0x89, 0x04, 0x10},  // STA $0410,X
       6},
      {"graphics screen: a word across its end, bytes by an index register",
       Architecture::Dragon32, kGraphicsVdg, kGraphicsSamMode, 0x0600,
       {0xCC, 0x0F, 0xF0,  // LDD #$0FF0
        0xFD, 0x1D, 0xFF,  // STD $1DFF
        0x8E, 0x06, 0x00,  // LDX #$0600
        0xED, 0x81,        // STD ,X++
        0xE7, 0x1F,        // STB -1,X
        0xA7, 0x89, 0x17, 0xFE},  // STA $17FE,X
       6},
      {"the watched bytes: cursor address, letter case flag, tape name",
       Architecture::Dragon32, kTextVdg, 0, 0x0400,
       {0xCC, 0x04, 0x21,  // LDD #$0421
        0xDD, 0x88,        // STD <$88
        0x97, 0x87,        // STA <$87
        0xB7, 0x01, 0x49,  // STA $0149
        0xFD, 0x01, 0xD1,  // STD $01D1
        0xFD, 0x01, 0xD9,  // STD $01D9
        0xB6, 0x01, 0xD2},  // LDA $01D2
       7},
      {"the SAM moves the text screen at a field point: writes follow it",
       Architecture::Dragon32, kTextVdg, 0, 0x0400,
       {0xB7, 0xFF, 0xCB,  // STA $FFCB      F2 set: the screen at $0C00 from the field point on
        0x86, 0x5A,        // LDA #$5A
        0xB7, 0x0C, 0x10,  // STA $0C10
        0xB7, 0x04, 0x10},  // STA $0410
       4, 0},
      {"the 64 KB map: upper RAM written and read, then the ROM back and written",
       Architecture::Dragon64, kTextVdg, 0, 0x0400,
       {0xB7, 0xFF, 0xDF,  // STA $FFDF      all-RAM map
        0x86, 0x77,        // LDA #$77
        0xB7, 0x90, 0x00,  // STA $9000
        0xF6, 0x90, 0x00,  // LDB $9000
        0xB7, 0xFF, 0xDE,  // STA $FFDE      ROM map
        0xB7, 0x90, 0x01,  // STA $9001      dropped
        0xF6, 0x90, 0x01,  // LDB $9001
        0xF7, 0x30, 0x00},  // STB $3000
       8},
      {"the Dragon 64's ROM select: the second ROM read while the main ROM is out",
       Architecture::Dragon64, kTextVdg, 0, 0x0400,
       {0x7F, 0xFF, 0x23,  // CLR $FF23      direction register
        0x86, 0xFF,        // LDA #$FF
        0xB7, 0xFF, 0x22,  // STA $FF22      all outputs
        0x86, 0x04,        // LDA #$04
        0xB7, 0xFF, 0x23,  // STA $FF23      data register
        0x7F, 0xFF, 0x22,  // CLR $FF22      main ROM out
        0xFC, 0x80, 0x10,  // LDD $8010
        0xFD, 0x30, 0x00,  // STD $3000
        0xB7, 0xFF, 0x22,  // STA $FF22      main ROM in ($04)
        0xFC, 0x80, 0x10,  // LDD $8010
        0xFD, 0x30, 0x02},  // STD $3002
       11},
      {"the immediate slot read back, the I/O page read and written",
       Architecture::TandyCoCo, kTextVdg, 0, 0x0400,
       {0xCC, 0x12, 0x34,  // LDD #$1234
        0xBE, 0xFF, 0xBE,  // LDX $FFBE
        0x86, 0x99,        // LDA #$99
        0xF6, 0xFF, 0xBE,  // LDB $FFBE
        0xB7, 0xFF, 0x40,  // STA $FF40
        0xF6, 0xFF, 0x40,  // LDB $FF40
        0xFC, 0xFF, 0xFE,  // LDD $FFFE
        0xFD, 0x30, 0x00},  // STD $3000
       8},
  };
  for (const PageTableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BusOutcome full = run_case(c, false);
    const BusOutcome paged = run_case(c, true);
    EXPECT_EQ(full.cpu.pc, paged.cpu.pc);
    EXPECT_EQ(full.cpu.d, paged.cpu.d);
    EXPECT_EQ(full.cpu.x, paged.cpu.x);
    EXPECT_EQ(full.map_type, paged.map_type);
    EXPECT_EQ(full.case_flag, paged.case_flag);
    EXPECT_EQ(full.tape_name, paged.tape_name);
    EXPECT_EQ(full.display_start, paged.display_start);
    EXPECT_EQ(full.display_end, paged.display_end);
    EXPECT_TRUE(full.upper_ram == paged.upper_ram) << "upper RAM";
    const auto differ = std::mismatch(full.memory.begin(), full.memory.end(), paged.memory.begin());
    EXPECT_TRUE(differ.first == full.memory.end())
        << "memory differs at $" << std::hex << (differ.first - full.memory.begin());
    EXPECT_TRUE(full.screen == paged.screen) << "the screen differs";
  }
}

}  // namespace
