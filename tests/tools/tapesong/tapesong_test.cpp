#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string program = TAPESONG_PROGRAM;

// One cycle of each waveform.
const Bytes cycle_44100 = {0x83, 0x8F, 0xA2, 0xB3, 0xC1, 0xCF, 0xDC, 0xEA, 0xF2, 0xF9, 0xFB,
                           0xFB, 0xF9, 0xF2, 0xEB, 0xDE, 0xD2, 0xC4, 0xB6, 0xA6, 0x92, 0x7E,
                           0x70, 0x5D, 0x4C, 0x3E, 0x31, 0x23, 0x15, 0x0D, 0x06, 0x03, 0x03,
                           0x04, 0x0B, 0x12, 0x1D, 0x2B, 0x39, 0x47, 0x55, 0x69};
// The bits at 22050 samples per second, written out in full.
const Bytes zero_bit_22050 = {0x83, 0xA5, 0xC4, 0xE2, 0xF5, 0xFB, 0xF3, 0xDE, 0xC2, 0xA0, 0x77,
                              0x51, 0x34, 0x16, 0x06, 0x03, 0x0D, 0x25, 0x42, 0x65, 0x65};
const Bytes one_bit_22050 = {0x83, 0xC4, 0xF5, 0xF3, 0xC2, 0x77, 0x34, 0x06, 0x0D, 0x42, 0x42};

// At 44100: a 0 bit is the whole cycle and its last sample again, a 1 bit
// every other sample and the last of those again.
Bytes zero_bit_44100() {
  Bytes samples = cycle_44100;
  samples.push_back(cycle_44100.back());
  return samples;
}

Bytes one_bit_44100() {
  Bytes samples;
  for (size_t i = 0; i < cycle_44100.size(); i += 2) samples.push_back(cycle_44100[i]);
  samples.push_back(samples.back());
  return samples;
}

Bytes repeat(const Bytes& pattern, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void put32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t get32(const Bytes& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

Bytes wav_file(uint32_t rate, const Bytes& samples) {
  Bytes file = {'R', 'I', 'F', 'F'};
  put32(file, static_cast<uint32_t>(samples.size() + 36));
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<uint8_t>(c));
  put32(file, 16);
  file.insert(file.end(), {0x01, 0x00, 0x01, 0x00});
  put32(file, rate);
  put32(file, rate);
  file.insert(file.end(), {0x01, 0x00, 0x08, 0x00, 'd', 'a', 't', 'a'});
  put32(file, static_cast<uint32_t>(samples.size()));
  return concat({file, samples});
}

std::string run_messages(uint32_t rate, size_t samples, const std::string& wav_name) {
  return "Sample rate " + std::to_string(rate) + "Hz; output size " + std::to_string(samples / 1024) +
         "K.\nWriting " + wav_name;
}

TEST(Tapesong, WithoutArgumentsPrintsUsage) {
  ToolWorkspace workspace;
  const ToolResult result = workspace.run(program, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\ntapesong Utility V2.0 (Feb 25 1994)\nUsage: " + program +
                            " [/Fnnn] [/22] [filename[.cas]]\n"
                            "\t/Fnnn\tinput file size, range 1 to 500K\n"
                            "\t/22\toutput 22.05KHz file rather than 44.1KHz\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(workspace.entries().empty());
}

// The first byte, a leader byte, is not played; the end of the file adds the
// eight 1 bits of a byte $FF.
TEST(Tapesong, WritesEveryBitAsOneCycleOfTheWaveform) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    Bytes cassette;
    uint32_t rate;
    Bytes samples;
  };
  const Bytes ones_44100 = repeat(one_bit_44100(), 8);
  const Bytes ones_22050 = repeat(one_bit_22050, 8);
  const Bytes byte_55_22050 = repeat(concat({one_bit_22050, zero_bit_22050}), 4);
  const Bytes byte_55_44100 = repeat(concat({one_bit_44100(), zero_bit_44100()}), 4);
  const Bytes leader_100 = Bytes(100, 0x55);
  const std::vector<Case> cases = {
      {"one leader byte", {"GAME"}, {0x55}, 44100, ones_44100},
      {"zero bits", {"GAME"}, {0x55, 0x00}, 44100, concat({repeat(zero_bit_44100(), 8), ones_44100})},
      {"byte order and bit order", {"GAME"}, {0x55, 0x01, 0x80}, 44100,
       concat({one_bit_44100(), repeat(zero_bit_44100(), 14), one_bit_44100(), ones_44100})},
      {"22050", {"/22", "GAME"}, {0x55, 0x55}, 22050, concat({byte_55_22050, ones_22050})},
      {"output size in K", {"GAME"}, leader_100, 44100,
       concat({repeat(byte_55_44100, 99), ones_44100})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    workspace.write("GAME.cas", c.cassette);
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, run_messages(c.rate, c.samples.size(), "GAME.wav"));
    EXPECT_EQ(workspace.read("GAME.wav"), wav_file(c.rate, c.samples));
  }
}

TEST(Tapesong, OneLeaderByteGivesA220ByteFile) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", {0x55});
  ASSERT_EQ(workspace.run(program, {"GAME"}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(workspace.directory() / "GAME.wav"), 220u);
}

// Files of all $55 bytes: at 22050 each byte after the first gives 128
// samples, and the closing $FF 88.
TEST(Tapesong, AcceptsFilesUpToTheSizeLimit) {
  struct Case {
    std::vector<std::string> options;
    size_t file_size;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{}, 65536, true},          {{}, 65537, false},         {{"/F65"}, 66560, true},
      {{"/F65"}, 66561, false},   {{"/f10"}, 10240, true},    {{"-f10"}, 10241, false},
      {{"/F1"}, 1024, true},      {{"/F1"}, 1025, false},     {{"/F500"}, 512000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + std::to_string(c.file_size));
    ToolWorkspace workspace;
    workspace.write("GAME.cas", Bytes(c.file_size, 0x55));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"/22", "GAME"});
    const ToolResult result = workspace.run(program, arguments);
    if (!c.accepted) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "File is too big!");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(workspace.entries(), std::set<std::string>{"GAME.cas"});
      continue;
    }
    const uint32_t samples = static_cast<uint32_t>((c.file_size - 1) * 128 + 88);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, run_messages(22050, samples, "GAME.wav"));
    const Bytes wav = workspace.read("GAME.wav");
    ASSERT_EQ(wav.size(), 44 + samples);
    EXPECT_EQ(get32(wav, 4), samples + 36);
    EXPECT_EQ(get32(wav, 40), samples);
  }
}

// Only the file name loses its extension; full stops in folder names stay.
// The cassette is found without regard to letter case; the WAV file takes
// the name as typed. A "/" begins an option only before an option's letter
// in an argument that holds no further "/", so absolute paths are names.
TEST(Tapesong, OptionsChooseTheRateAndTheFileNamesFollowTheArgument) {
  struct Case {
    std::vector<std::string> arguments;
    std::string cassette;  // the file the program should read
    std::string wav;       // and write
    uint32_t rate;
    std::string wav_on_disk = "";  // when the folders' case differs from the argument's
  };
  ToolWorkspace workspace;
  const std::string absolute = (workspace.directory() / "GAME").string();
  const std::vector<Case> cases = {
      {{"/22"}, "dragon.cas", "dragon.wav", 22050},
      {{"-22", "GAME"}, "GAME.cas", "GAME.wav", 22050},
      {{"/2", "GAME"}, "GAME.cas", "GAME.wav", 22050},
      {{"/F10", "/22", "GAME"}, "GAME.cas", "GAME.wav", 22050},
      {{"GAME", "/22"}, "GAME.cas", "GAME.wav", 44100},  // options after the name are ignored
      {{"GAME", "/X"}, "GAME.cas", "GAME.wav", 44100},
      {{"GAME.DAT"}, "GAME.cas", "GAME.wav", 44100},
      {{"sub/GAME"}, "sub/GAME.cas", "sub/GAME.wav", 44100},
      {{"sub.d/GAME.DAT"}, "sub.d/GAME.cas", "sub.d/GAME.wav", 44100},
      {{"./GAME"}, "GAME.cas", "./GAME.wav", 44100},
      {{"../work/GAME"}, "GAME.cas", "../work/GAME.wav", 44100},
      {{"/22", absolute}, "GAME.cas", absolute + ".wav", 22050},
      {{"game"}, "GAME.cas", "game.wav", 44100},
      {{"SUB/game"}, "sub/Game.CAS", "SUB/game.wav", 44100, "sub/game.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::filesystem::remove_all(workspace.directory());
    workspace.write(c.cassette, {0x55});
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, run_messages(c.rate, c.rate == 44100 ? 176 : 88, c.wav));
    const Bytes wav = workspace.read(c.wav_on_disk.empty() ? c.wav : c.wav_on_disk);
    ASSERT_EQ(wav.size(), c.rate == 44100 ? 220u : 132u);
    EXPECT_EQ(get32(wav, 24), c.rate);
  }
}

// Every error leaves no output file.
TEST(Tapesong, ErrorsAreReportedOnTheErrorStream) {
  struct Case {
    std::vector<std::string> arguments;
    Bytes cassette;  // written as GAME.cas unless empty
    std::string message;
  };
  const std::string range = "Input file size must be in range 1 to 500K.";
  const std::vector<Case> cases = {
      {{"/F0", "GAME"}, {0x55}, range},
      {{"/F501", "GAME"}, {0x55}, range},
      {{"/F", "GAME"}, {0x55}, range},
      {{"/Fx", "GAME"}, {0x55}, range},
      {{"/F-1", "GAME"}, {0x55}, range},
      {{"/F99999999999999999999999", "GAME"}, {0x55}, range},
      {{"-X", "GAME"}, {0x55}, "Unknown option -X."},
      {{"-44", "GAME"}, {0x55}, "Unknown option -44."},
      {{"-", "GAME"}, {0x55}, "Unknown option -."},
      // A slash before anything but an option's letter begins a path.
      {{"/X", "GAME"}, {0x55}, "Failed to open /X.cas!"},
      {{"/22", "/", "GAME"}, {0x55}, "Failed to open /.cas!"},
      {{"/Fx/GAME"}, {0x55}, "Failed to open /Fx/GAME.cas!"},
      {{"NONE"}, {}, "Failed to open NONE.cas!"},
      {{"GAME"}, {0x3C, 0x55}, "Not a valid .cas file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolWorkspace workspace;
    if (!c.cassette.empty()) workspace.write("GAME.cas", c.cassette);
    const std::set<std::string> before = workspace.entries();
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workspace.entries(), before);
  }
}

TEST(Tapesong, AnEmptyFileOrADirectoryIsNotACassette) {
  ToolWorkspace workspace;
  workspace.write("EMPTY.cas", {});
  std::filesystem::create_directory(workspace.directory() / "DIR.cas");
  EXPECT_EQ(workspace.run(program, {"EMPTY"}).err, "Not a valid .cas file.");
  EXPECT_EQ(workspace.run(program, {"DIR"}).err, "Failed to open DIR.cas!");
  EXPECT_EQ(workspace.entries(), (std::set<std::string>{"EMPTY.cas", "DIR.cas"}));
}

TEST(Tapesong, AnOutputThatCannotBeCreatedIsReported) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", {0x55});
  std::filesystem::create_directory(workspace.directory() / "GAME.wav");
  const ToolResult result = workspace.run(program, {"GAME"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Cannot open output file.");
  EXPECT_EQ(result.out, "");
}

// A full disk must not leave a cut-short WAV file behind as if all was
// well, nor lose the file it would have replaced.
TEST(Tapesong, AFailedWriteLeavesTheFileItWouldReplaceAsItWas) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", Bytes(1000, 0x55));
  const Bytes old_wav = wav_file(44100, one_bit_44100());
  workspace.write("GAME.wav", old_wav);
  const ToolResult result = workspace.run(program, {"GAME"}, 5000);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Cannot write output file.");
  EXPECT_EQ(workspace.entries(), (std::set<std::string>{"GAME.cas", "GAME.wav"}));
  EXPECT_EQ(workspace.read("GAME.wav"), old_wav);
}

// On a terminal the last message line is ended, so that the shell's prompt
// starts on a line of its own; elsewhere the output is exactly the messages.
TEST(Tapesong, MessagesEndTheirLineOnATerminal) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", {0x55});
  EXPECT_EQ(workspace.run_on_terminal(program, {"GAME"}),
            "Sample rate 44100Hz; output size 0K.\r\nWriting GAME.wav\r\n");
  EXPECT_EQ(workspace.run_on_terminal(program, {"NONE"}), "Failed to open NONE.cas!\r\n");
}

}  // namespace
