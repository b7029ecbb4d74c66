#include "media/snapshot_loader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>

#include "media/formats/snapshot_format.h"
#include "media/media_machine.h"
#include "platform/keyboard_port.h"
#include "tests/tools/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kRomStack = 0x7E00;  // the stack word the ROM keeps at $0021

Bytes le(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes pak(uint16_t address, const Bytes& memory, const Bytes& section, std::optional<uint16_t> length = {}) {
  return concat({le(length.value_or(uint16_t(memory.size()))), le(address), memory, section});
}

Bytes short_section(uint16_t pc, std::optional<uint16_t> debug_address = {}) {
  return snapshot_short_section(snapshot_title("TEST.PAK"), pc, debug_address);
}

// No byte of a block is zero, so that what it did not reach stays visibly zero.
Bytes block_bytes(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i % 251 + 1);
  return bytes;
}

struct Registers {
  uint16_t pc, x, y, u, s;
  uint8_t dp, b, a, cc;
  uint16_t display_base;
  uint8_t video_mode;
};

// The long ordinary form; the bytes it leaves uninterpreted hold $EE, so that a
// field read from the wrong place shows.
Bytes long_section(const Registers& r) {
  const SnapshotTitle title = snapshot_title("LONG.PAK");
  Bytes section(title.begin(), title.end());
  for (uint16_t word : {r.pc, r.x, r.y, r.u, r.s}) section = concat({section, le(word)});
  section = concat({section, {0xEE, r.dp, r.b, r.a, 0xEE, 0xEE, r.cc}, Bytes(8, 0xEE), le(r.display_base),
                    Bytes(290, 0xEE), {r.video_mode, 0xEE, 0xEE}});
  EXPECT_EQ(section.size(), 353u);
  return section;
}

class SnapshotLoaderTest : public MediaMachine {
 protected:
  void SetUp() override {
    MediaMachine::SetUp();
    poke_word(0x0021, kRomStack);
  }

  static void write_snapshot(const Bytes& bytes) { write_file("snapshot.pak", bytes); }

  // Registers given values that no snapshot here sets.
  static void mark_registers() {
    cpu.a = 0xA1;
    cpu.b = 0xB2;
    cpu.x = 0x1111;
    cpu.y = 0x2222;
    cpu.u = 0x3333;
    cpu.dp = 0x44;
    cc_unpack(0x5A);
  }

  void expect_registers_marked() const {
    EXPECT_EQ(cpu.a, 0xA1);
    EXPECT_EQ(cpu.b, 0xB2);
    EXPECT_EQ(cpu.x, 0x1111);
    EXPECT_EQ(cpu.y, 0x2222);
    EXPECT_EQ(cpu.u, 0x3333);
    EXPECT_EQ(cc_pack(), 0x5A);
  }
};

// ---- The short form ----

TEST_F(SnapshotLoaderTest, AShortSnapshotSetsMemoryThePcAndTheReturnAddressOnly) {
  struct Case {
    Architecture architecture;
    uint16_t command_loop;
  } cases[] = {
      {Architecture::Dragon32, 0x8371},
      {Architecture::Dragon64, 0x8371},
      {Architecture::TandyCoCo, 0xAC73},
  };
  const Bytes block = block_bytes(512);
  write_snapshot(pak(0x0600, block, short_section(0x0634)));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.architecture));
    bus.architecture = c.architecture;
    load_bytes(0x0600, Bytes(512, 0));
    sam.sam_video_mode = 2;
    mark_registers();
    cpu.s = 0x7000;
    load_snapshot();
    EXPECT_EQ(memory(0x0600, 512), block);
    EXPECT_EQ(bus.address_space[0x05FF], 0x00);
    EXPECT_EQ(bus.address_space[0x0800], 0x00);
    EXPECT_EQ(cpu.pc, 0x0634);
    EXPECT_EQ(cpu.s, kRomStack);
    EXPECT_EQ(cpu.dp, 0x00);
    EXPECT_EQ(peek_word(kRomStack), c.command_loop);
    cpu.dp = 0x44;
    expect_registers_marked();
    EXPECT_EQ(sam.sam_video_mode, 2) << "the short form leaves the display alone";
  }
}

TEST_F(SnapshotLoaderTest, AnEmptyBlockOnlySetsThePc) {
  write_snapshot(pak(0x2000, {}, short_section(0x3456)));
  load_snapshot();
  EXPECT_EQ(cpu.pc, 0x3456);
  EXPECT_EQ(memory(0x2000, 4), Bytes(4, 0));
}

TEST_F(SnapshotLoaderTest, WithoutAFileNothingHappens) {
  mark_registers();
  cpu.pc = 0x1234;
  load_snapshot();
  fs::create_directory("SNAPSHOT.PAK");  // a directory under the name is no snapshot
  load_snapshot();
  fs::remove("SNAPSHOT.PAK");
  ASSERT_EQ(mkfifo("snapshot.pak", 0600), 0);  // nor is a named pipe, which would never be written
  load_snapshot();
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(cpu.dp, 0x44);
  expect_registers_marked();
  EXPECT_EQ(peek_word(kRomStack), 0x0000);
}

// ---- Where the block goes ----

enum class Store { AddressSpace, UpperRam };
struct Span {
  Store store;
  uint32_t index;        // in the store
  size_t block_offset;   // first byte of the block that lands there
  size_t count;
};

TEST_F(SnapshotLoaderTest, TheBlockGoesToTheStoreOfEachMachineAndWhatHasNoStorageIsDropped) {
  struct Case {
    const char* name;
    Architecture architecture;
    uint16_t address;
    uint16_t length;
    std::vector<Span> spans;
  } cases[] = {
      {"cassette snapshot on a Dragon 64", Architecture::Dragon64, 0xC000, 300,
       {{Store::AddressSpace, 0xC000, 0, 300}}},
      {"across $8000 on a Dragon 64", Architecture::Dragon64, 0x7F00, 512,
       {{Store::AddressSpace, 0x7F00, 0, 256}, {Store::UpperRam, 0, 256, 256}}},
      {"across $8000 on a Tandy", Architecture::TandyCoCo, 0x7F00, 512,
       {{Store::AddressSpace, 0x7F00, 0, 256}, {Store::UpperRam, 0, 256, 256}}},
      {"across $8000 on a Dragon 32", Architecture::Dragon32, 0x7F00, 512,
       {{Store::AddressSpace, 0x7F00, 0, 256}, {Store::AddressSpace, 0xFFED, 511, 1}}},
      {"from $8000 on a Dragon 64", Architecture::Dragon64, 0x8000, 16, {{Store::UpperRam, 0, 0, 16}}},
      {"past the top of memory", Architecture::Dragon32, 0xFF80, 256, {{Store::AddressSpace, 0xFF80, 0, 0x70}}},
      {"past the end of the upper RAM", Architecture::Dragon64, 0x7000, 0xFFFF,
       {{Store::AddressSpace, 0x7000, 0, 0x1000}, {Store::UpperRam, 0, 0x1000, 0x8000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.architecture = c.architecture;
    std::fill_n(bus.address_space.get(), kAddressSpaceSize, 0);
    std::fill_n(bus.upper_ram.get(), kUpperRamSize, 0);
    poke_word(0x0021, 0x0100);
    const Bytes block = block_bytes(c.length);
    write_snapshot(pak(c.address, block, short_section(0x0000)));
    load_snapshot();

    Bytes main_expected(kAddressSpaceSize, 0), upper_expected(kUpperRamSize, 0);
    main_expected[0x21] = 0x01;
    const bool tandy = c.architecture == Architecture::TandyCoCo;
    main_expected[0x100] = tandy ? 0xAC : 0x83;
    main_expected[0x101] = tandy ? 0x73 : 0x71;
    for (const Span& span : c.spans) {
      Bytes& store = span.store == Store::AddressSpace ? main_expected : upper_expected;
      std::copy_n(block.begin() + long(span.block_offset), span.count, store.begin() + span.index);
    }
    EXPECT_EQ(memory(0, kAddressSpaceSize), main_expected);
    EXPECT_EQ(Bytes(bus.upper_ram.get(), bus.upper_ram.get() + kUpperRamSize), upper_expected);
  }
}

// ---- The debug variant and the long form ----

TEST_F(SnapshotLoaderTest, TheDebugOptionAloneDecidesTheVariant) {
  struct Case {
    const char* name;
    std::optional<uint16_t> debug_address;
    bool option;
    uint16_t pc;
  } cases[] = {
      {"ordinary", {}, false, 0x2345},
      {"debug with /G", 0x2345, true, 0x2345},
      {"debug without /G: the PC from the debug record", 0x2345, false, 0x0100},
      {"ordinary with /G: the PC past the end", {}, true, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.snapshot_debug_format = c.option;
    write_snapshot(pak(0x2000, {0x12}, short_section(0x2345, c.debug_address)));
    load_snapshot();
    EXPECT_EQ(cpu.pc, c.pc);
  }
}

TEST_F(SnapshotLoaderTest, ALongSnapshotSetsTheRegistersAndTheDisplay) {
  const Registers r = {0x0634, 0x1357, 0x2468, 0x369C, 0x7A00, 0x12, 0x34, 0x56, 0xD5, 0x0C00, 0xF8};
  const Bytes ordinary = long_section(r);
  struct Case {
    const char* name;
    Bytes section;
    bool option;
    bool right;
  } cases[] = {
      {"ordinary", ordinary, false, true},
      {"debug with /G", *snapshot_other_variant(ordinary), true, true},
      {"ordinary with /G", ordinary, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.snapshot_debug_format = c.option;
    bus.address_space[0xFF22] = 0x05;
    sam = SamState{};
    write_snapshot(pak(0x0600, block_bytes(16), c.section));
    load_snapshot();
    if (!c.right) {
      EXPECT_NE(cpu.x, r.x);
      continue;
    }
    EXPECT_EQ(cpu.pc, r.pc);
    EXPECT_EQ(cpu.x, r.x);
    EXPECT_EQ(cpu.y, r.y);
    EXPECT_EQ(cpu.u, r.u);
    EXPECT_EQ(cpu.s, r.s);
    EXPECT_EQ(cpu.dp, r.dp);
    EXPECT_EQ(cpu.b, r.b);
    EXPECT_EQ(cpu.a, r.a);
    EXPECT_EQ(cc_pack(), r.cc);
    EXPECT_EQ(peek_word(kRomStack), 0x8371) << "the return address went on the ROM's stack first";
    EXPECT_EQ(sam.display_base, r.display_base);
    EXPECT_EQ(sam.sam_video_mode, 6);
    EXPECT_EQ(bus.address_space[0xFF22], 0xFD) << "bits 7-3 from the snapshot, 2-0 kept";
    EXPECT_EQ(display.shown_mode, 14) << "the display shows the snapshot's mode";
  }
}

TEST_F(SnapshotLoaderTest, TheVideoModeByteChoosesTheSamMode) {
  const uint8_t sam_modes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 3, 4, 5, 6, 6};
  for (int top = 0; top < 16; ++top) {
    SCOPED_TRACE(top);
    const uint8_t mode_byte = uint8_t(top << 4 | 0x0F);
    write_snapshot(pak(0x0600, {}, long_section({0x0600, 0, 0, 0, 0x7A00, 0, 0, 0, 0, 0x0400, mode_byte})));
    bus.address_space[0xFF22] = 0x02;
    sam.sam_video_mode = 7;
    load_snapshot();
    EXPECT_EQ(sam.sam_video_mode, sam_modes[top]);
    EXPECT_EQ(bus.address_space[0xFF22], (mode_byte & 0xF8) | 0x02);
  }
}

TEST_F(SnapshotLoaderTest, ALongFormCutBeforeItsVideoModeByteStillRebuildsTheDisplay) {
  Bytes section = long_section({0x0600, 0, 0, 0, 0x7A00, 0, 0, 0, 0, 0x0400, 0xF8});
  section.erase(section.end() - 3, section.end());  // the video mode byte and the two after it
  write_snapshot(pak(0x0600, {}, section));
  bus.address_space[0xFF22] = 0x00;
  display.wanted_mode = kTextMode;
  display.shown_mode = kNothingShown;
  load_snapshot();
  EXPECT_EQ(bus.address_space[0xFF22], 0x00);
  EXPECT_EQ(sam.sam_video_mode, 0);
  EXPECT_EQ(display.shown_mode, kTextMode);
}

// ---- Bad files ----

TEST_F(SnapshotLoaderTest, AFileCutInsideItsBlockFillsTheRestWithOnes) {
  write_snapshot(pak(0x2000, block_bytes(16), {}, 0x0100));
  load_snapshot();
  EXPECT_EQ(memory(0x2000, 16), block_bytes(16));
  EXPECT_EQ(memory(0x2010, 0xF0), Bytes(0xF0, 0xFF));
  EXPECT_EQ(bus.address_space[0x2100], 0x00);
  EXPECT_EQ(cpu.pc, 0xFFFF);
}

// Garbage of every length up to a few hundred bytes, short headers and a file
// larger than memory, on every machine: read as far as it goes, never outside memory.
TEST_F(SnapshotLoaderTest, GarbageIsLoadedWithoutHarm) {
  std::mt19937 random(11);
  for (Architecture architecture : {Architecture::Dragon32, Architecture::Dragon64, Architecture::TandyCoCo}) {
    bus.architecture = architecture;
    for (size_t size : {1u, 2u, 3u, 5u, 40u, 400u, 70000u}) {
      SCOPED_TRACE(size);
      Bytes garbage(size);
      for (uint8_t& byte : garbage) byte = uint8_t(random());
      write_snapshot(garbage);
      load_snapshot();
    }
  }
  // On the Tandy: $0001-$7FFF, then the whole upper RAM; the rest of the file is never read.
  write_snapshot(concat({le(0xFFFF), le(0x0001), Bytes(100000, 0x3C)}));
  bus.address_space[0x8000] = 0x00;
  load_snapshot();
  EXPECT_EQ(bus.address_space[0x7FFF], 0x3C);
  EXPECT_EQ(bus.upper_ram[0x7FFF], 0x3C);
  EXPECT_EQ(bus.address_space[0x8000], 0x00);
}

// ---- In a running machine ----

// A machine idling in its keyboard loop; Ctrl+F9 loads a snapshot whose
// program counts once and returns to BASIC's command loop through the
// return address the loader put on the stack.
TEST_F(SnapshotLoaderTest, CtrlF9LoadsIntoTheRunningMachineInEitherKeyboardMode) {
  struct Case {
    const char* name;
    KeyboardMode mode;
    const char* keys;
  } cases[] = {
      {"hardware mapped", kHardwareMappedKeyboard, "{wait 5}{Ctrl+F9}"},
      // In the BIOS mode Ctrl+F9 is no command: Ctrl+F1 switches to the hardware-mapped mode first.
      {"O/S breakpoint", kOsBreakpointKeyboard, "{wait 5}{Ctrl+F1}{wait 80}{Ctrl+F9}"},
  };
  write_snapshot(pak(0x0600, {0x7C, 0x07, 0x00,  // INC $0700
                              0x39},             // RTS
                     short_section(0x0600)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.address_space[0x0700] = 0;
    load(kProgram, {0x20, 0xFE});  // BRA *
    load(0x8371, {0x20, 0xFE});    // the command loop
    cpu.pc = kProgram;
    options.keyboard_mode = c.mode;
    start_key_script(c.keys);
    if (c.mode == kHardwareMappedKeyboard) {
      install_key_hook();
      key_hook_active = true;
    }
    for (long pass = 0; pass < 20'000'000 && cpu.pc != 0x8371; ++pass) main_loop_pass();
    EXPECT_EQ(cpu.pc, 0x8371);
    EXPECT_EQ(bus.address_space[0x0700], 1) << "the snapshot's program ran once";
    EXPECT_EQ(options.keyboard_mode, kHardwareMappedKeyboard);
    if (key_hook_active) remove_key_hook();
    key_hook_active = false;
    reset_pc_input();
  }
}

// A cassette made into a snapshot by snapmill: its player program, started at
// the snapshot's PC, has the ROM print its message and hands the tape's bits
// to whoever calls it. Here BASIC's command loop reads the whole tape through it.
TEST_F(SnapshotLoaderTest, APlayerSnapshotFromSnapmillPlaysItsTape) {
  Bytes tape(8, 0x55);
  const Bytes rest = block_bytes(56);
  tape.push_back(0x3C);
  tape.insert(tape.end(), rest.begin(), rest.end());
  ToolWorkspace workspace;
  workspace.write("GAME.CAS", tape);
  const ToolResult result = workspace.run(SNAPMILL_PROGRAM, {"GAME.CAS"});
  ASSERT_EQ(result.status, 0) << result.err;
  fs::copy_file(workspace.directory() / "GAME.pak", "snapshot.pak");

  constexpr uint16_t kMessage = 0x0180;
  constexpr uint16_t kPlayerBit = 0xC02E;
  load(0x8002, {0x00});                            // not the Tandy's extended BASIC
  load(0x90E5, {0xBF, kMessage >> 8, kMessage & 0xFF,  // STX message: the text to print
                0x39});                                // RTS
  MiniAssembler command_loop(0x8371);
  command_loop.emit({0x8E}).word(0x4000)                           // LDX #buffer
      .label("byte").emit({0x86, 0x08, 0x97, 0x80})                // LDA #8, STA <$80
      .label("bit").emit({0xBD}).word(kPlayerBit)                  // JSR the player's bit routine
      .emit({0x66, 0x84, 0x0A, 0x80}).branch(0x26, "bit")          // ROR ,X, DEC <$80, BNE bit
      .emit({0x30, 0x01, 0x8C}).word(uint16_t(0x4000 + tape.size()))  // LEAX 1,X, CMPX #end
      .branch(0x26, "byte");                                       // BNE byte
  stop_here(command_loop, "done");
  command_loop.place(bus.address_space.get());

  load_snapshot();
  EXPECT_EQ(cpu.pc, 0xC000);
  for (long pass = 0; pass < 1'000'000 && cpu.pc != command_loop.address_of("done"); ++pass) main_loop_pass();
  ASSERT_EQ(cpu.pc, command_loop.address_of("done"));
  EXPECT_EQ(memory(0x4000, tape.size()), tape);
  const uint16_t text = peek_word(kMessage);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bus.address_space.get() + text + 1)), "CASSETTE READY");
}

}  // namespace
