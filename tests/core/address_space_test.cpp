// The bus: where every address lives on each machine and map type, what is
// write-protected, and the side channels of writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu_test_fixture.h"
#include "media/virtual_cassette.h"
#include "platform/pc_screen.h"
#include "core/machine.h"

namespace {

using AddressSpaceTest = MachineTest;

// The block a read is expected to come from; Vector means the main block 0x4000 lower, as
// expected() works out.
enum class Source { Main, UpperRam, SecondRom, Vector };

// One column of the memory map: a machine, its map type and the value put at $FF22.
struct Machine {
  const char* name;
  Architecture architecture;
  uint8_t map_type;
  uint8_t ff22;  // bit 2 selects the Dragon 64's main ROM
};

// The order here is the order of the read_from columns in kMap, indexed by the same m.
const Machine kMachines[] = {
    {"Dragon 32", Architecture::Dragon32, 0, 0x00},
    {"Dragon 64 map 0, main ROM", Architecture::Dragon64, 0, 0x04},
    {"Dragon 64 map 0, second ROM", Architecture::Dragon64, 0, 0x00},
    {"Dragon 64 map 1", Architecture::Dragon64, 1, 0x00},
    {"CoCo map 0", Architecture::TandyCoCo, 0, 0x00},
    {"CoCo map 1", Architecture::TandyCoCo, 1, 0x04},
};

// The memory map, by machine (columns in the order of kMachines).
struct MapRow {
  uint16_t addr;
  Source read_from[6];
};

// Addresses at the edges of each region, so a boundary placed one byte wrong shows up.
const MapRow kMap[] = {
    {0x0000, {Source::Main, Source::Main, Source::Main, Source::Main, Source::Main, Source::Main}},
    {0x7FFF, {Source::Main, Source::Main, Source::Main, Source::Main, Source::Main, Source::Main}},
    {0x8000,
     {Source::Main, Source::Main, Source::SecondRom, Source::UpperRam, Source::Main, Source::UpperRam}},
    {0xA000,
     {Source::Main, Source::Main, Source::SecondRom, Source::UpperRam, Source::Main, Source::UpperRam}},
    {0xBFFF,
     {Source::Main, Source::Main, Source::SecondRom, Source::UpperRam, Source::Main, Source::UpperRam}},
    {0xC000, {Source::Main, Source::Main, Source::Main, Source::UpperRam, Source::Main, Source::UpperRam}},
    {0xFEFF, {Source::Main, Source::Main, Source::Main, Source::UpperRam, Source::Main, Source::UpperRam}},
    // The I/O page: the decoder's immediate slot reads back its stored bytes on every machine.
    {0xFFBE, {Source::Main, Source::Main, Source::Main, Source::Main, Source::Main, Source::Main}},
    {0xFFBF, {Source::Main, Source::Main, Source::Main, Source::Main, Source::Main, Source::Main}},
    {0xFFF0, {Source::Vector, Source::Vector, Source::Vector, Source::Vector, Source::Vector, Source::Vector}},
    {0xFFFF, {Source::Vector, Source::Vector, Source::Vector, Source::Vector, Source::Vector, Source::Vector}},
};

// Distinct byte patterns in each block tell the sources apart.
uint8_t main_byte(uint16_t addr) { return static_cast<uint8_t>(addr ^ (addr >> 8) ^ 0x11); }
// Each block XORs in its own constant, so the same offset differs between blocks: offset 0 gives
// 0x11 in main, 0x5A in upper RAM, 0xC3 in the second ROM.
uint8_t upper_byte(uint16_t index) { return static_cast<uint8_t>(index ^ (index >> 8) ^ 0x5A); }
uint8_t second_byte(uint16_t index) { return static_cast<uint8_t>(index ^ (index >> 8) ^ 0xC3); }

class MemoryMapTest : public AddressSpaceTest {
 protected:
  // Fills every block with its pattern and sets the machine, so each case starts from a known bus.
  void fill_blocks(const Machine& machine) {
    for (uint32_t a = 0; a < kAddressSpaceSize; ++a) bus.address_space[a] = main_byte(uint16_t(a));
    for (uint32_t i = 0; i < kUpperRamSize; ++i) bus.upper_ram[i] = upper_byte(uint16_t(i));
    for (uint32_t i = 0; i < kSecondRomSize; ++i) bus.second_rom[i] = second_byte(uint16_t(i));
    bus.architecture = machine.architecture;
    bus.map_type = machine.map_type;
    // Set after the fill, which overwrote $FF22 with its pattern byte.
    bus.address_space[0xFF22] = machine.ff22;
  }

  // Upper RAM and the second ROM are indexed from $8000, so $A000 maps to offset 0x2000.
  static uint8_t expected(Source source, uint16_t addr) {
    switch (source) {
      case Source::Main: return main_byte(addr);
      case Source::UpperRam: return upper_byte(uint16_t(addr - 0x8000));
      case Source::SecondRom: return second_byte(uint16_t(addr - 0x8000));
      // For example $FFFE expects the main byte of $BFFE.
      case Source::Vector: return main_byte(uint16_t(addr - 0x4000));
    }
    return 0;
  }
};

TEST_F(MemoryMapTest, ReadsComeFromTheRightBlockOnEveryMachineAndMap) {
  // m picks both the machine and its column in each map row.
  for (size_t m = 0; m < std::size(kMachines); ++m) {
    const Machine& machine = kMachines[m];
    fill_blocks(machine);
    for (const MapRow& row : kMap) {
      SCOPED_TRACE(testing::Message() << machine.name << " $" << std::hex << row.addr);
      EXPECT_EQ(mem_read(row.addr), expected(row.read_from[m], row.addr));
    }
  }
}

TEST_F(MemoryMapTest, WritesGoToRamOnlyAndSkipRomAndCartridge) {
  for (size_t m = 0; m < std::size(kMachines); ++m) {
    const Machine& machine = kMachines[m];
    for (const MapRow& row : kMap) {
      // Skips $FFBE and above in kMap.
      if (row.addr >= 0xFF00) continue;  // the I/O page has its own test
      // Refilled for every row, since each write may change a block.
      fill_blocks(machine);
      SCOPED_TRACE(testing::Message() << machine.name << " $" << std::hex << row.addr);
      const Source source = row.read_from[m];
      mem_write(row.addr, 0xE7);
      // Below $8000 is always RAM; higher addresses take writes only where upper RAM is mapped in.
      const bool writable = source == Source::UpperRam || row.addr < 0x8000;
      EXPECT_EQ(mem_read(row.addr), writable ? 0xE7 : expected(source, row.addr));
      // Nothing else changed: the main block keeps its byte unless the write went there.
      EXPECT_EQ(bus.address_space[row.addr], row.addr < 0x8000 ? 0xE7 : main_byte(row.addr));
      // A write that did not go to upper RAM must leave it unchanged.
      if (row.addr >= 0x8000 && source != Source::UpperRam) {
        EXPECT_EQ(bus.upper_ram[row.addr - 0x8000], upper_byte(uint16_t(row.addr - 0x8000)));
      }
      // The second ROM covers $8000-$BFFF only and never takes a write.
      if (row.addr >= 0x8000 && row.addr < 0xC000) {
        EXPECT_EQ(bus.second_rom[row.addr - 0x8000], second_byte(uint16_t(row.addr - 0x8000)));
      }
    }
  }
}

TEST_F(MemoryMapTest, UpperRamSurvivesASwitchBackToTheRomMap) {
  fill_blocks(kMachines[3]);  // Dragon 64, map 1
  // $9000 is offset 0x1000 in upper RAM.
  mem_write(0x9000, 0x42);
  EXPECT_EQ(bus.upper_ram[0x1000], 0x42);
  bus.map_type = 0;
  // With map 0 and bit 2 of $FF22 set, the Dragon 64 reads the main block at $9000.
  bus.address_space[0xFF22] = 0x04;
  EXPECT_EQ(mem_read(0x9000), main_byte(0x9000));
  bus.map_type = 1;
  // Back on map 1 the byte written earlier is still there.
  EXPECT_EQ(mem_read(0x9000), 0x42);
}

TEST_F(MemoryMapTest, TheDragon32IgnoresTheMapType) {
  fill_blocks(kMachines[0]);
  // Map 1 on a Dragon 32 must still read the main block and refuse the write.
  bus.map_type = 1;
  EXPECT_EQ(mem_read(0x9000), main_byte(0x9000));
  mem_write(0x9000, 0x55);
  EXPECT_EQ(mem_read(0x9000), main_byte(0x9000));
  EXPECT_EQ(bus.upper_ram[0x1000], upper_byte(0x1000));
}

TEST_F(MemoryMapTest, VectorsReadTheMainRomInEveryMapAndIgnoreWrites) {
  for (const Machine& machine : kMachines) {
    SCOPED_TRACE(machine.name);
    fill_blocks(machine);
    // Vectors read the main block 0x4000 lower: $FFFE reads $BFFE.
    EXPECT_EQ(mem_read(0xFFFE), main_byte(0xBFFE));
    EXPECT_EQ(mem_read(0xFFF8), main_byte(0xBFF8));
    mem_write(0xFFF8, 0x00);
    EXPECT_EQ(mem_read(0xFFF8), main_byte(0xBFF8));
    // The main ROM byte behind the vector is unchanged too.
    EXPECT_EQ(bus.address_space[0xBFF8], main_byte(0xBFF8));
  }
}

TEST_F(AddressSpaceTest, TheImmediateSlotReadsBackItsStoredBytes) {
  bus.address_space[0xFFBE] = 0x12;  // the decoder stores the slot directly
  bus.address_space[0xFFBF] = 0x34;
  EXPECT_EQ(mem_read(0xFFBE), 0x12);
  EXPECT_EQ(mem_read(0xFFBF), 0x34);
}

// ---- Side channels ----

TEST_F(AddressSpaceTest, TapeNameBytesAreCopiedAndStored) {
  // A fresh cassette, so the name starts from a known state.
  cassette = VirtualCassette{};
  const char name[] = "PROGRAM1";
  // The name occupies $01D2-$01D9, eight bytes.
  for (int i = 0; i < 8; ++i) mem_write(uint16_t(0x01D2 + i), uint8_t(name[i]));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cassette.tape_name[i], uint8_t(name[i]));
    EXPECT_EQ(bus.address_space[0x01D2 + i], uint8_t(name[i]));
  }
  // $01D5 is index 3 of the name, so "PROGRAM1" becomes "PROXRAM1".
  mem_write(0x01D5, 'X');
  EXPECT_EQ(cassette.tape_name[3], 'X');
  // The bytes either side are not part of the name.
  mem_write(0x01D1, 'A');
  mem_write(0x01DA, 'B');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cassette.tape_name), 8), "PROXRAM1");
}

TEST_F(AddressSpaceTest, CaseFlagFollowsWritesTo0149) {
  // 0xFF before any write to $0149.
  EXPECT_EQ(bus.case_flag, 0xFF);
  mem_write(0x0149, 0x00);
  EXPECT_EQ(bus.case_flag, 0x00);
  EXPECT_EQ(bus.address_space[0x0149], 0x00);
  // The neighbouring address leaves the flag as it was.
  mem_write(0x014A, 0x77);
  EXPECT_EQ(bus.case_flag, 0x00);
}

// Sets up a display window of $0400-$05FF so that writes there reach the PC screen.
class DisplayHookTest : public AddressSpaceTest {
 protected:
  void SetUp() override {
    AddressSpaceTest::SetUp();
    display = DisplayState{};
    display.display_start = 0x0400;
    display.display_end = 0x05FF;
    text_screen_init();
  }
  // The PC cell that shows the byte at $0400 (column 5, row 1 of the screen).
  static uint8_t first_cell() { return pc_screen.cells[0][4].character; }
};

TEST_F(DisplayHookTest, AChangedByteInTheWindowIsDrawnBeforeItIsStored) {
  mem_write(0x0400, 0x41);  // 'A'
  EXPECT_EQ(first_cell(), 'A');
  EXPECT_EQ(bus.address_space[0x0400], 0x41);
  // The same value again draws nothing: the cell, changed behind the bus's back, stays.
  pc_screen.cells[0][4].character = '?';
  mem_write(0x0400, 0x41);
  EXPECT_EQ(first_cell(), '?');
  // A different value draws again.
  mem_write(0x0400, 0x42);
  EXPECT_EQ(first_cell(), 'B');
}

TEST_F(DisplayHookTest, TheFastWritePathStillDrawsTheWindow) {
  // The processor's own stores go through the inline path.
  cpu.a = 0x43;
  run({0xB7, 0x04, 0x00});  // STA $0400
  EXPECT_EQ(first_cell(), 'C');
  EXPECT_EQ(bus.address_space[0x0400], 0x43);
}

TEST_F(DisplayHookTest, CursorFollowsTheCursorAddressOnlyWhileTracingIsOff) {
  // $0088/$0089 give $0425, 0x25 = 37 bytes into the window: row 1, column 5 at 32 per row; on the
  // PC the column is shifted by 4.
  mem_write(0x0088, 0x04);
  mem_write(0x0089, 0x25);  // row 1, column 5 of the emulated screen
  EXPECT_EQ(pc_screen.cursor_row, 1);
  EXPECT_EQ(pc_screen.cursor_column, 4 + 5);
  trace_on = true;
  // $0447 is 0x47 = 71 = 2 * 32 + 7.
  mem_write(0x0089, 0x47);  // row 2, column 7: no move while tracing
  EXPECT_EQ(pc_screen.cursor_row, 1);
  EXPECT_EQ(pc_screen.cursor_column, 4 + 5);
  // Reset so that later tests do not run with tracing on.
  trace_on = false;
}

}  // namespace
