#include "media/virtual_cassette.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>

#include "core/fatal_error.h"
#include "media/media_machine.h"
#include "ui/function_keys.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kOrigin = 0x1000;
constexpr uint16_t kData = 0x3000;    // what a fixture records
constexpr uint16_t kBuffer = 0x4000;  // what a fixture plays back

// ---- Fixture programs ----

// Records count bytes from kData, then closes as the ROM does after its
// end-of-file block, unless told to leave the recording open.
MiniAssembler byte_writer(std::string_view name, uint16_t count, bool end_recording = true) {
  MiniAssembler program = program_start(kOrigin, name);
  program.emit({0x8E}).word(kData)                       // LDX #data
      .label("loop").emit({0xA6, 0x80})                  // LDA ,X+
      .emit({0xBD}).word(kWriteByteEntry)                // JSR write byte
      .emit({0x8C}).word(uint16_t(kData + count))        // CMPX #end
      .branch(0x26, "loop");                             // BNE loop
  if (end_recording) {
    program.emit({0x86, 0xFF, 0x97, 0x7C})               // LDA #$FF, STA <$7C
        .emit({0xBD}).word(kCloseEntry);                 // JSR close
  }
  stop_here(program, "done");
  return program;
}

MiniAssembler byte_reader(std::string_view name, uint16_t count) {
  MiniAssembler program = program_start(kOrigin, name);
  program.emit({0x8E}).word(kBuffer)                     // LDX #buffer
      .label("loop").emit({0xBD}).word(kReadByteEntry)   // JSR read byte
      .emit({0xA7, 0x80})                                // STA ,X+
      .emit({0x8C}).word(uint16_t(kBuffer + count))      // CMPX #end
      .branch(0x26, "loop");                             // BNE loop
  stop_here(program, "done");
  return program;
}

// Gathers the bits into bytes, the first bit into bit 0.
MiniAssembler bit_reader(std::string_view name, uint16_t count) {
  MiniAssembler program = program_start(kOrigin, name);
  program.emit({0x8E}).word(kBuffer)                     // LDX #buffer
      .label("byte").emit({0x86, 0x08, 0x97, 0x80})      // LDA #8, STA <$80
      .label("bit").emit({0xBD}).word(kReadBitEntry)     // JSR read bit
      .emit({0x66, 0x84})                                // ROR ,X
      .emit({0x0A, 0x80})                                // DEC <$80
      .branch(0x26, "bit")                               // BNE bit
      .emit({0x30, 0x01})                                // LEAX 1,X
      .emit({0x8C}).word(uint16_t(kBuffer + count))      // CMPX #end
      .branch(0x26, "byte");                             // BNE byte
  stop_here(program, "done");
  return program;
}

// The work bytes of the save and load fixtures, in the direct page. $7C holds
// the block type, as the close routine expects.
constexpr uint8_t kBlockType = 0x7C, kBlockLength = 0x7D, kBlockPointer = 0x7E;
constexpr uint8_t kCount = 0x80, kChecksum = 0x81, kBlockError = 0x82, kLoadPointer = 0x84, kSyncWindow = 0x86;
constexpr uint8_t kDataBlockType = 0x01;
constexpr uint8_t kLeaderLength = 8;
constexpr uint16_t kHeaderPayload = 0x0700;
constexpr uint8_t kHeaderLength = 15;
constexpr uint16_t kBlockBuffer = 0x0600;

// Saves the program at kData as a BASIC CSAVE does: a header block, data
// blocks of up to 255 bytes and an end-of-file block, each behind a leader
// and a sync byte, with a checksum of type, length and payload, and one $55
// after it. The ROM's close routine is called after every block.
MiniAssembler program_saver(std::string_view name, uint16_t length) {
  MiniAssembler p = program_start(kOrigin, name);
  p.emit({0x0F, kBlockType})                                 // CLR <type
      .emit({0x86, kHeaderLength, 0x97, kBlockLength})       // LDA #15, STA <length
      .emit({0x8E}).word(kHeaderPayload)                     // LDX #header
      .emit({0x9F, kBlockPointer})                           // STX <pointer
      .absolute({0xBD}, "write_block")                       // JSR write_block
      .emit({0xBD}).word(kCloseEntry)                        // JSR close
      .emit({0x8E}).word(kData)                              // LDX #program
      .label("data").emit({0x9F, kBlockPointer})             // STX <pointer
      .emit({0xCC}).word(uint16_t(kData + length))           // LDD #end
      .emit({0x93, kBlockPointer})                           // SUBD <pointer
      .branch(0x27, "eof")                                   // BEQ eof
      .emit({0x4D})                                          // TSTA
      .branch(0x27, "partial")                               // BEQ partial
      .emit({0xC6, 0xFF})                                    // LDB #255
      .label("partial").emit({0xD7, kBlockLength})           // STB <length
      .emit({0x86, kDataBlockType, 0x97, kBlockType})        // LDA #1, STA <type
      .absolute({0xBD}, "write_block")                       // JSR write_block
      .emit({0xBD}).word(kCloseEntry)                        // JSR close
      .emit({0x9E, kBlockPointer, 0xD6, kBlockLength, 0x3A}) // LDX <pointer, LDB <length, ABX
      .branch(0x20, "data")                                  // BRA data
      .label("eof").emit({0x86, 0xFF, 0x97, kBlockType})     // LDA #$FF, STA <type
      .emit({0x0F, kBlockLength})                            // CLR <length
      .absolute({0xBD}, "write_block")                       // JSR write_block
      .emit({0xBD}).word(kCloseEntry);                       // JSR close
  stop_here(p, "done");
  p.label("write_block").emit({0x86, kLeaderLength, 0x97, kCount})  // LDA #8, STA <count
      .label("leader").emit({0x86, 0x55})                    // LDA #$55
      .emit({0xBD}).word(kWriteByteEntry)                    // JSR write byte
      .emit({0x0A, kCount}).branch(0x26, "leader")           // DEC <count, BNE leader
      .emit({0x86, 0x3C}).emit({0xBD}).word(kWriteByteEntry) // LDA #$3C, JSR write byte
      .emit({0x96, kBlockType}).emit({0xBD}).word(kWriteByteEntry)  // LDA <type, JSR write byte
      .emit({0x97, kChecksum})                               // STA <sum
      .emit({0x96, kBlockLength}).emit({0xBD}).word(kWriteByteEntry)  // LDA <length, JSR write byte
      .emit({0x9B, kChecksum, 0x97, kChecksum})              // ADDA <sum, STA <sum
      .emit({0x9E, kBlockPointer})                           // LDX <pointer
      .emit({0x96, kBlockLength, 0x97, kCount})              // LDA <length, STA <count
      .branch(0x27, "sum")                                   // BEQ sum
      .label("payload").emit({0xA6, 0x80})                   // LDA ,X+
      .emit({0xBD}).word(kWriteByteEntry)                    // JSR write byte
      .emit({0x9B, kChecksum, 0x97, kChecksum})              // ADDA <sum, STA <sum
      .emit({0x0A, kCount}).branch(0x26, "payload")          // DEC <count, BNE payload
      .label("sum").emit({0x96, kChecksum}).emit({0xBD}).word(kWriteByteEntry)  // LDA <sum, JSR write byte
      .emit({0x86, 0x55}).emit({0xBD}).word(kWriteByteEntry) // LDA #$55, JSR write byte
      .emit({0x39});                                         // RTS
  return p;
}

// Loads what program_saver saved, as a BASIC CLOAD does: finds each sync
// byte bit by bit, reads the block by bytes at that bit phase and checks its
// checksum; the data blocks go to kBuffer. Stops at "done" after the
// end-of-file block, or at "io_error" on a bad checksum.
MiniAssembler program_loader(std::string_view name) {
  MiniAssembler p = program_start(kOrigin, name);
  p.emit({0x8E}).word(kBuffer).emit({0x9F, kLoadPointer})  // LDX #buffer, STX <load
      .label("block").absolute({0xBD}, "read_block")       // JSR read_block
      .emit({0x96, kBlockError}).branch(0x26, "io_error")  // LDA <error, BNE io_error
      .emit({0x96, kBlockType}).branch(0x27, "block")      // LDA <type, BEQ block (the header)
      .emit({0x81, 0xFF}).branch(0x27, "done")             // CMPA #$FF, BEQ done
      .emit({0x8E}).word(kBlockBuffer)                     // LDX #block buffer
      .emit({0x10, 0x9E, kLoadPointer})                    // LDY <load
      .emit({0xD6, kBlockLength}).branch(0x27, "block")    // LDB <length, BEQ block
      .label("copy").emit({0xA6, 0x80, 0xA7, 0xA0, 0x5A})  // LDA ,X+, STA ,Y+, DECB
      .branch(0x26, "copy")                                // BNE copy
      .emit({0x10, 0x9F, kLoadPointer})                    // STY <load
      .branch(0x20, "block");                              // BRA block
  stop_here(p, "io_error");
  stop_here(p, "done");
  p.label("read_block").emit({0x0F, kSyncWindow})          // CLR <window
      .label("hunt").emit({0xBD}).word(kReadBitEntry)      // JSR read bit
      .emit({0x06, kSyncWindow, 0x96, kSyncWindow})        // ROR <window, LDA <window
      .emit({0x81, 0x3C}).branch(0x26, "hunt")             // CMPA #$3C, BNE hunt
      .emit({0xBD}).word(kReadByteEntry)                   // JSR read byte
      .emit({0x97, kBlockType, 0x97, kChecksum})           // STA <type, STA <sum
      .emit({0xBD}).word(kReadByteEntry)                   // JSR read byte
      .emit({0x97, kBlockLength})                          // STA <length
      .emit({0x9B, kChecksum, 0x97, kChecksum})            // ADDA <sum, STA <sum
      .emit({0x8E}).word(kBlockBuffer)                     // LDX #block buffer
      .emit({0x96, kBlockLength, 0x97, kCount})            // LDA <length, STA <count
      .branch(0x27, "check")                               // BEQ check
      .label("payload").emit({0xBD}).word(kReadByteEntry)  // JSR read byte
      .emit({0xA7, 0x80})                                  // STA ,X+
      .emit({0x9B, kChecksum, 0x97, kChecksum})            // ADDA <sum, STA <sum
      .emit({0x0A, kCount}).branch(0x26, "payload")        // DEC <count, BNE payload
      .label("check").emit({0xBD}).word(kReadByteEntry)    // JSR read byte
      .emit({0x90, kChecksum, 0x97, kBlockError})          // SUBA <sum, STA <error
      .emit({0x39});                                       // RTS
  return p;
}

// ---- Expected file images ----

Bytes recorded_block(uint8_t type, const Bytes& payload) {
  Bytes block(kLeaderLength, 0x55);
  block.push_back(0x3C);
  block.push_back(type);
  block.push_back(uint8_t(payload.size()));
  uint8_t sum = uint8_t(type + payload.size());
  for (uint8_t byte : payload) sum = uint8_t(sum + byte);
  block.insert(block.end(), payload.begin(), payload.end());
  block.push_back(sum);
  block.push_back(0x55);
  return block;
}

Bytes header_payload(std::string_view name) {
  Bytes payload(name.begin(), name.end());
  const Bytes rest = {0x00, 0x00, 0x00, 0x12, 0x34, 0x1E, 0x01};  // file type, flags, addresses
  payload.insert(payload.end(), rest.begin(), rest.end());
  return payload;
}

Bytes saved_file(std::string_view name, const Bytes& program) {
  Bytes file = recorded_block(0x00, header_payload(name));
  for (size_t at = 0; at < program.size(); at += 255) {
    const size_t length = std::min<size_t>(255, program.size() - at);
    const Bytes part(program.begin() + long(at), program.begin() + long(at + length));
    const Bytes block = recorded_block(kDataBlockType, part);
    file.insert(file.end(), block.begin(), block.end());
  }
  const Bytes end = recorded_block(0xFF, {});
  file.insert(file.end(), end.begin(), end.end());
  return file;
}

// The same recording behind a few extra bits, so that every recorded byte
// straddles two file bytes; the last file byte is filled up with zero bits.
Bytes shifted_by_bits(const Bytes& bytes, std::initializer_list<int> lead) {
  std::vector<int> bits(lead);
  for (uint8_t byte : bytes)
    for (int i = 0; i < 8; ++i) bits.push_back(byte >> i & 1);
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] |= uint8_t(1 << (i % 8));
  return out;
}

// Lines of a tokenised BASIC program as it sits in memory, long enough for two data blocks.
Bytes basic_like_program() {
  Bytes program;
  for (uint16_t line = 10; program.size() < 300; line += 10) {
    const Bytes text = {0x00, 0x00, uint8_t(line >> 8), uint8_t(line), 0x87, ' ', '"', 'L', 'I', 'N', 'E',
                        uint8_t('0' + line / 100 % 10), uint8_t('0' + line / 10 % 10), '"', 0x00};
    program.insert(program.end(), text.begin(), text.end());
  }
  program.push_back(0x00);
  program.push_back(0x00);
  return program;
}

Bytes varied_bytes(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 37 + 11);
  bytes[0] = 0x00;
  bytes[1] = 0xFF;
  return bytes;
}

// Everything below the directory, in name order.
std::string file_names_under(const fs::path& directory) {
  std::set<std::string> sorted;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    sorted.insert(fs::relative(entry.path(), directory).generic_string());
  std::string names;
  for (const std::string& name : sorted) names += (names.empty() ? "" : " ") + name;
  return names;
}

class VirtualCassetteTest : public MediaMachine {};

// ---- Recording and playing through the ROM routines ----

TEST_F(VirtualCassetteTest, RecordsBytesUnderTheTapeNameAndPlaysThemBackByByteAndByBit) {
  fs::create_directory("cassette");
  const Bytes data = varied_bytes(40);
  load_bytes(kData, data);
  ASSERT_EQ(run_program(byte_writer("game    ", 40), kOrigin), "done");
  EXPECT_EQ(read_file("cassette/GAME.CAS"), data);
  EXPECT_EQ(cassette.mode, CassetteMode::Closed) << "the end-of-file block type closed the recording";
  EXPECT_EQ(cassette.last_dos_name, "GAME.CAS");

  struct Reader {
    const char* name;
    MiniAssembler (*program)(std::string_view, uint16_t);
  } readers[] = {{"by byte", byte_reader}, {"by bit", bit_reader}};
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    forget_cassette();
    load_bytes(kBuffer, Bytes(40, 0xAA));
    ASSERT_EQ(run_program(reader.program("GAME    ", 40), kOrigin), "done");
    EXPECT_EQ(memory(kBuffer, 40), data);
    EXPECT_EQ(cassette.mode, CassetteMode::Reading) << "a tape stays open until its end";
  }
}

TEST_F(VirtualCassetteTest, ABasicProgramSavedInBlocksLoadsBackByteForByte) {
  fs::create_directory("cassette");
  const Bytes program = basic_like_program();
  load_bytes(kData, program);
  load_bytes(kHeaderPayload, header_payload("HELLO   "));
  ASSERT_EQ(run_program(program_saver("HELLO   ", uint16_t(program.size())), kOrigin), "done");
  const Bytes file = read_file("cassette/HELLO.CAS");
  EXPECT_EQ(file, saved_file("HELLO   ", program));
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);

  ASSERT_EQ(run_program(program_loader("HELLO   "), kOrigin, {"done", "io_error"}), "done");
  EXPECT_EQ(memory(kBuffer, program.size()), program);

  // The same recording three bits into the file: the sync byte is found bit
  // by bit, and the blocks are read at that phase.
  write_file("cassette/SHIFTED.CAS", shifted_by_bits(file, {0, 1, 0}));
  load_bytes(kBuffer, Bytes(program.size(), 0));
  ASSERT_EQ(run_program(program_loader("SHIFTED "), kOrigin, {"done", "io_error"}), "done");
  EXPECT_EQ(memory(kBuffer, program.size()), program);
}

// ---- Finding the file ----

TEST_F(VirtualCassetteTest, DirectoriesAndFilesAreFoundWithoutRegardToCase) {
  write_file("Cassette/Games/jaws.cas", {0x4A});
  capture_tape_name("JAWS    ");
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0x4A);

  forget_cassette();
  capture_tape_name("Shark   ");
  cpu.a = 0x53;
  cassette_write_byte();
  forget_cassette();
  EXPECT_EQ(read_file("Cassette/SHARK.CAS"), Bytes{0x53}) << "a new file is created as its name is written";
}

TEST_F(VirtualCassetteTest, ReadingLooksInArchiveThenGamesThenTheCassetteDirectory) {
  struct Holder {
    const char* path;
    uint8_t content;
  };
  const Holder archive = {"cassette/archive/GAME.CAS", 'A'};
  const Holder games = {"cassette/games/GAME.CAS", 'G'};
  const Holder top = {"cassette/GAME.CAS", 'C'};
  struct Case {
    const char* name;
    std::vector<Holder> holders;
    uint8_t expected;
  } cases[] = {
      {"all three", {archive, games, top}, 'A'},
      {"archive and games", {archive, games}, 'A'},
      {"games and cassette", {games, top}, 'G'},
      {"cassette only", {top}, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("cassette");
    for (const Holder& holder : c.holders) write_file(holder.path, {holder.content});
    forget_cassette();
    capture_tape_name("GAME    ");
    cassette_read_byte();
    EXPECT_EQ(cpu.a, c.expected);
  }
  // Recording under the same name goes to "cassette\" whatever the other directories hold.
  write_file(archive.path, {archive.content});
  forget_cassette();
  capture_tape_name("GAME    ");
  cpu.a = 0x77;
  cassette_write_byte();
  forget_cassette();
  EXPECT_EQ(read_file("cassette/GAME.CAS"), Bytes{0x77});
  EXPECT_EQ(read_file("cassette/archive/GAME.CAS"), Bytes{'A'});
}

// Each open takes the name and leaves DEFAULT behind; only the bytes written
// since replace it.
TEST_F(VirtualCassetteTest, TheNameOfEachOpenFollowsTheBytesCaptured) {
  struct Step {
    const char* captured;
    const char* dos_name;
    uint8_t content;
  } steps[] = {
      {"", "_.CAS", 0x01},  // nothing was ever captured: eight zero bytes
      {"", "DEFAULT.CAS", 0x02},
      {"GAME", "GAMEULT.CAS", 0x03},
      {"GAME    ", "GAME.CAS", 0x04},
  };
  for (const Step& step : steps) write_file(fs::path("cassette") / step.dos_name, {step.content});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.dos_name);
    capture_tape_name(step.captured);
    cassette_read_byte();
    EXPECT_EQ(cassette.last_dos_name, step.dos_name);
    EXPECT_EQ(cpu.a, step.content) << "the first byte of a new file, whatever the end of the last one left";
    cassette_read_byte();  // the end of the one-byte file closes it
    EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  }
}

// The names a program can store: whatever the bytes, the file lands in
// "cassette\" under a name made of letters, digits, "#$%&'()", "@" and "_".
TEST_F(VirtualCassetteTest, NoTapeNameReachesOutsideTheCassetteDirectory) {
  fs::create_directory("cassette");
  const std::string names[] = {
      "../../x ", "..\\..\\x", "/etc/pwd", "\\\\server", std::string("a\0b\n\r\x1B\x7F\xFF", 8), "..      ",
      "C:\\AUTOE", "*?<>|:\";",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    forget_cassette();
    capture_tape_name(name);
    cpu.a = 0x01;
    cassette_write_byte();
    const std::string dos_name = cassette.last_dos_name;
    forget_cassette();
    for (char c : dos_name.substr(0, dos_name.size() - 4)) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                  (c >= '#' && c <= ')') || c == '@' || c == '_')
          << dos_name;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path("cassette") / dos_name)) << dos_name;
    fs::remove(fs::path("cassette") / dos_name);
    EXPECT_EQ(file_names_under(scratch.path()), "cassette");
  }
}

// ---- Bit phase ----

// One bit read of a fresh file byte $B5 leaves seven of its bits; the byte
// read then takes them as its low bits and the low bit of $3D as its top bit.
TEST_F(VirtualCassetteTest, AByteReadKeepsThePhaseOfTheBitReadsBeforeIt) {
  write_file("cassette/PHASE.CAS", {0xB5, 0x3D, 0x80});
  capture_tape_name("PHASE   ");
  cassette_read_bit();
  EXPECT_EQ(cpu.c, 1);
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0xDA);
  EXPECT_EQ(cassette.bit_buffer, 0x1E);
  EXPECT_EQ(cassette.bits_left, 7);
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0x1E) << "the last bits of $3D and the low bit of $80";
  // At the end the missing bits read as ones, for bytes and bits.
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0xC0) << "the last seven bits of $80 and one missing bit";
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0xFF);
  for (int bit = 0; bit < 20; ++bit) {
    cassette_read_bit();
    EXPECT_EQ(cpu.c, 1);
  }
}

// ---- Closing ----

TEST_F(VirtualCassetteTest, TheRomsCloseEndsARecordingOnlyAtItsEndOfFileBlock) {
  fs::create_directory("cassette");
  capture_tape_name("BLOCKS  ");
  cpu.a = 0x11;
  cassette_write_byte();
  bus.address_space[kBlockTypeAddress] = 0x01;  // a data block
  cassette_close(false);
  EXPECT_EQ(cassette.mode, CassetteMode::Writing);
  cpu.a = 0x22;
  cassette_write_byte();
  bus.address_space[kBlockTypeAddress] = 0xFF;
  cassette_close(false);
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  EXPECT_EQ(read_file("cassette/BLOCKS.CAS"), (Bytes{0x11, 0x22}));

  // A tape being played is left open, whatever the block type.
  capture_tape_name("BLOCKS  ");
  cassette_read_byte();
  cassette_close(false);
  EXPECT_EQ(cassette.mode, CassetteMode::Reading);
}

// F8, a reset, a cold reboot: the recording so far is closed on disk.
TEST_F(VirtualCassetteTest, CloseCommandsAndResetsCloseTheFileWhateverItsMode) {
  fs::create_directory("cassette");
  struct Case {
    const char* name;
    void (*action)();
  } cases[] = {
      {"F8", [] { run_command(0x42); }},
      {"reset", emulator_reset},
      {"cold reboot", cold_reboot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capture_tape_name("OPEN    ");
    cpu.a = 0x5A;
    cassette_write_byte();
    ASSERT_EQ(cassette.mode, CassetteMode::Writing);
    c.action();
    EXPECT_EQ(cassette.mode, CassetteMode::Closed);
    EXPECT_EQ(cassette.file, nullptr);
    EXPECT_EQ(read_file("cassette/OPEN.CAS"), Bytes{0x5A});
  }
}

TEST_F(VirtualCassetteTest, LeavingTheEmulatorClosesTheRecording) {
  fs::create_directory("cassette");
  const Bytes data = varied_bytes(300);
  capture_tape_name("PARTLY  ");
  for (uint8_t byte : data) {
    cpu.a = byte;
    cassette_write_byte();
  }
  ExitTrap trap;
  testing::internal::CaptureStdout();
  EXPECT_THROW(fatal_error("Break", true), ProgramExit);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  EXPECT_EQ(read_file("cassette/PARTLY.CAS"), data);
}

// ---- Failures ----

// A missing file sets failed; until a close nothing is looked for on disk,
// bits come from the buffer and recorded bytes are lost.
TEST_F(VirtualCassetteTest, AFailedOpenIsNotRetriedUntilAClose) {
  capture_tape_name("LATER   ");
  cassette_read_bit();
  EXPECT_TRUE(cassette.failed);
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  EXPECT_EQ(cassette.last_dos_name, "LATER.CAS");

  write_file("cassette/LATER.CAS", {0x01});
  capture_tape_name("LATER   ");
  for (int bit = 0; bit < 9; ++bit) {
    cassette_read_bit();
    EXPECT_EQ(cpu.c, 0) << "the buffer holds no bits";
  }
  cpu.a = 0x99;
  cassette_write_byte();
  EXPECT_EQ(cassette.mode, CassetteMode::Closed);
  EXPECT_EQ(read_file("cassette/LATER.CAS"), Bytes{0x01}) << "neither read nor written";
  EXPECT_EQ(cassette.last_dos_name, "LATER.CAS");

  cassette_close(false);
  EXPECT_FALSE(cassette.failed);
  cassette_read_bit();
  EXPECT_EQ(cassette.mode, CassetteMode::Reading);
  EXPECT_EQ(cpu.c, 1);
}

TEST_F(VirtualCassetteTest, PlayingAndRecordingTakeTheTapeFromEachOther) {
  write_file("cassette/SWAP.CAS", {0xAA, 0xBB, 0xCC});
  capture_tape_name("SWAP    ");
  cassette_read_byte();
  ASSERT_EQ(cassette.mode, CassetteMode::Reading);
  capture_tape_name("SWAP    ");
  cpu.a = 0x11;
  cassette_write_byte();
  cpu.a = 0x22;
  cassette_write_byte();
  EXPECT_EQ(cassette.mode, CassetteMode::Writing);
  EXPECT_EQ(read_file("cassette/SWAP.CAS"), (Bytes{0xAA, 0xBB, 0xCC})) << "the old tape stays until the recording is closed";

  // Playing closes the recording, without waiting for its end-of-file block.
  capture_tape_name("SWAP    ");
  cassette_read_byte();
  EXPECT_EQ(cassette.mode, CassetteMode::Reading);
  EXPECT_EQ(cpu.a, 0x11);
  EXPECT_EQ(read_file("cassette/SWAP.CAS"), (Bytes{0x11, 0x22}));
}

// A file cut off inside a block, a file of garbage, a directory: the reads go
// on giving what the rules say, and the ROM's checksum finds the damage.
TEST_F(VirtualCassetteTest, DamagedTapesEndInTheRomsOwnIoError) {
  const Bytes program = basic_like_program();
  const Bytes whole = saved_file("CUT     ", program);
  write_file("cassette/CUT.CAS", Bytes(whole.begin(), whole.begin() + 100));  // inside the first data block
  ASSERT_EQ(run_program(program_loader("CUT     "), kOrigin, {"done", "io_error"}), "io_error");

  // Garbage that happens to start with a sync byte, but holds no valid block.
  forget_cassette();
  std::mt19937 random(7);
  Bytes garbage(500);
  for (uint8_t& byte : garbage) byte = uint8_t(random());
  garbage[0] = 0x3C;
  garbage[1] = 0x01;
  garbage[2] = 0xF0;
  write_file("cassette/NOISE.CAS", garbage);
  ASSERT_EQ(run_program(program_loader("NOISE   "), kOrigin, {"done", "io_error"}), "io_error");
}

// Nor is a named pipe, which would hold the emulator until something wrote into it.
TEST_F(VirtualCassetteTest, ADirectoryOrANamedPipeUnderTheNameIsNoTape) {
  fs::create_directories("cassette/archive/DIR.CAS");
  ASSERT_EQ(mkfifo("cassette/archive/PIPE.CAS", 0600), 0);
  write_file("cassette/DIR.CAS", {0x42});
  write_file("cassette/PIPE.CAS", {0x43});
  capture_tape_name("DIR     ");
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0x42) << "the directory in archive is passed over";
  forget_cassette();
  capture_tape_name("PIPE    ");
  cassette_read_byte();
  EXPECT_EQ(cpu.a, 0x43) << "the pipe in archive is passed over";

  forget_cassette();
  fs::create_directories("cassette/games/ONLY.CAS");
  capture_tape_name("ONLY    ");
  cassette_read_byte();
  EXPECT_TRUE(cassette.failed);
  EXPECT_EQ(cpu.a, 0xFF);
}

// The disk fills up once a file has reached this size: writes beyond it fail
// (and the signal that would end the program is ignored meanwhile).
class DiskFullAt {
 public:
  explicit DiskFullAt(rlim_t size) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = size;
    setrlimit(RLIMIT_FSIZE, &limited);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~DiskFullAt() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

// A recording onto a full disk, or into a file that cannot be made: the
// cassette fails, the old tape of that name is kept, and the program runs on.
TEST_F(VirtualCassetteTest, ARecordingThatCannotBeWrittenFailsAndKeepsTheOldTape) {
  capture_tape_name("NODIR   ");
  cpu.a = 0x01;
  cassette_write_byte();
  EXPECT_TRUE(cassette.failed) << "there is no cassette directory to record into";
  EXPECT_EQ(file_names_under(scratch.path()), "");

  fs::create_directories("cassette/BLOCKED.CAS");
  write_file("cassette/FULL.CAS", {0x4B});
  const Bytes data = varied_bytes(6000);
  struct Case {
    const char* name;
    const char* tape_name;
    uint16_t count;
    bool end_recording;
    rlim_t disk_size;
  } cases[] = {
      {"a directory under the name", "BLOCKED ", 64, false, RLIM_INFINITY},
      {"full while recording", "FULL    ", 6000, false, 16},
      {"full when the recording is closed", "FULL    ", 64, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_cassette();
    load_bytes(kData, data);
    std::string reached;
    {
      DiskFullAt disk(c.disk_size);
      reached = run_program(byte_writer(c.tape_name, c.count, c.end_recording), kOrigin);
    }
    EXPECT_EQ(reached, "done") << "the program keeps running";
    EXPECT_TRUE(cassette.failed);
    EXPECT_EQ(cassette.mode, CassetteMode::Closed);
    EXPECT_EQ(memory(kData, data.size()), data);
    EXPECT_EQ(read_file("cassette/FULL.CAS"), Bytes{0x4B});
    EXPECT_EQ(file_names_under("cassette"), "BLOCKED.CAS FULL.CAS");
  }

  // The failed state holds until a close: bytes recorded meanwhile are lost.
  capture_tape_name("FRESH   ");
  cassette_write_byte();
  EXPECT_FALSE(fs::exists("cassette/FRESH.CAS"));
  cassette_close(false);
  EXPECT_FALSE(cassette.failed);
  cassette_write_byte();
  EXPECT_EQ(cassette.mode, CassetteMode::Writing);
}

}  // namespace
