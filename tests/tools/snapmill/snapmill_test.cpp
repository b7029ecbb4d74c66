#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string program = SNAPMILL_PROGRAM;

const Bytes player_program = {
    0x9E, 0x15, 0x8C, 0xBF, 0x5A, 0x27, 0x1D, 0x8E, 0xC0, 0x00, 0x9F, 0x9D, 0x9F, 0x15, 0x8E, 0xC0,
    0x70, 0xB6, 0x80, 0x02, 0x81, 0x8E, 0x27, 0x06, 0xBD, 0x90, 0xE5, 0x7E, 0x83, 0x71, 0xBD, 0xB9,
    0x9C, 0x7E, 0xAC, 0x73, 0x10, 0xDE, 0x12, 0x35, 0x6E, 0xB7, 0xFF, 0x22, 0x20, 0x02, 0x34, 0x12,
    0x8E, 0xF0, 0x16, 0x9C, 0x15, 0x27, 0x09, 0x9F, 0x15, 0x8E, 0xC0, 0x80, 0x9F, 0x10, 0x0F, 0x14,
    0x0A, 0x14, 0x2A, 0x29, 0x9E, 0x10, 0x86, 0x07, 0x97, 0x14, 0xA6, 0x80, 0x8C, 0xFF, 0x01, 0x26,
    0x18, 0x8E, 0xBF, 0x5A, 0x9F, 0x15, 0xB6, 0xFF, 0x22, 0x34, 0x6E, 0x10, 0xDF, 0x12, 0x88, 0x08,
    0xB7, 0xFF, 0x22, 0x30, 0x1F, 0x26, 0xFC, 0x20, 0xF5, 0x9F, 0x10, 0x97, 0x0F, 0x04, 0x0F, 0x35,
    0x92, 0x43, 0x41, 0x53, 0x53, 0x45, 0x54, 0x54, 0x45, 0x20, 0x52, 0x45, 0x41, 0x44, 0x59, 0x00,
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes word(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

Bytes title(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(33, 0);
  return bytes;
}

Bytes counting_bytes(size_t count, uint8_t first) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

// A cassette that starts with its leader and holds varied bytes after it, so
// that a misplaced byte shows.
Bytes cassette(size_t size) {
  Bytes bytes = counting_bytes(size, 0);
  for (size_t i = 0; i < size && i < 8; ++i) bytes[i] = 0x55;
  return bytes;
}

Bytes pak(uint16_t address, const Bytes& memory, const Bytes& section) {
  return concat({word(static_cast<uint16_t>(memory.size())), word(address), memory, section});
}

// The snapshot of one part of a cassette: the player at $C000, the cassette
// bytes from $C080, and the PC $C000.
Bytes cassette_snapshot(const Bytes& cassette_bytes, const std::string& title_text, bool debug) {
  const Bytes debug_record = debug ? Bytes{0x00, 0x01, 0x80, 0xC0} : Bytes{};
  return pak(0xC000, concat({player_program, cassette_bytes}),
             concat({title(title_text), debug_record, {0x00, 0xC0}}));
}

Bytes program_file(uint8_t type, uint8_t distributed, uint16_t exec, uint16_t load, const Bytes& data) {
  return concat({{0xA1, 'P', 'R', 'O', 'G', 'N', 'A', 'M', 'E', type, 0x00, distributed,
                  static_cast<uint8_t>(exec >> 8), static_cast<uint8_t>(exec),
                  static_cast<uint8_t>(load >> 8), static_cast<uint8_t>(load)},
                 data});
}

Bytes slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

void expect_error(const ToolResult& result, const std::string& message) {
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, message);
}

TEST(Snapmill, WithoutAFileArgumentPrintsUsage) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"/G"}, {"/g"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ToolWorkspace workspace;
    const ToolResult result = workspace.run(program, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nsnapmill Utility V1.3 (Feb 27 1994)\nUsage: " + program +
                              " [/G] filename[.cas/dgn/pak]\n\t/G\tdebug format output\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(workspace.entries().empty());
  }
}

TEST(Snapmill, ACassetteThatFitsBecomesOneSnapshot) {
  struct Case {
    std::vector<std::string> arguments;
    bool debug;
  };
  for (const Case& c : std::vector<Case>{{{"GAME"}, false}, {{"/G", "GAME"}, true}, {{"/gx", "GAME"}, true}}) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolWorkspace workspace;
    const Bytes tape = cassette(1000);
    workspace.write("GAME.cas", tape);
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Writing GAME.pak");
    const Bytes snapshot = workspace.read("GAME.pak");
    EXPECT_EQ(snapshot, cassette_snapshot(tape, "GAME.CAS", c.debug));
    EXPECT_EQ(snapshot.size(), 4 + 128 + 1000 + (c.debug ? 39u : 35u));
  }
}

// Each part holds at most 16000 cassette bytes; the parts are numbered in
// hexadecimal after the base name less its last character. A cassette that
// fills one part exactly needs no second part.
TEST(Snapmill, ALongerCassetteIsSplitIntoNumberedParts) {
  struct Case {
    std::string argument;
    size_t size;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"GAME", 16000, {"GAME.pak"}},
      {"GAME", 16001, {"GAM1.pak", "GAM2.pak"}},
      {"GAME", 32000, {"GAM1.pak", "GAM2.pak"}},
      {"GAME", 15999, {"GAME.pak"}},
      {"LONGGAME", 15 * 16000 + 1,
       {"LONGGAM1.pak", "LONGGAM2.pak", "LONGGAM3.pak", "LONGGAM4.pak", "LONGGAM5.pak",
        "LONGGAM6.pak", "LONGGAM7.pak", "LONGGAM8.pak", "LONGGAM9.pak", "LONGGAMA.pak",
        "LONGGAMB.pak", "LONGGAMC.pak", "LONGGAMD.pak", "LONGGAME.pak", "LONGGAMF.pak",
        "LONGGAM10.pak"}},
      {".cas", 32001, {"1.pak", "2.pak", "3.pak"}},  // an empty base name stays empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument + " " + std::to_string(c.size));
    ToolWorkspace workspace;
    const std::string input = c.argument == ".cas" ? ".cas" : c.argument + ".cas";
    const Bytes tape = cassette(c.size);
    workspace.write(input, tape);
    const ToolResult result = workspace.run(program, {c.argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string expected_out;
    for (const std::string& name : c.names) {
      expected_out += (expected_out.empty() ? "" : "\n") + std::string("Writing ") + name;
    }
    EXPECT_EQ(result.out, expected_out);
    std::string upper_input = input;
    for (char& ch : upper_input) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (size_t part = 0; part < c.names.size(); ++part) {
      const size_t from = part * 16000;
      const Bytes part_bytes = slice(tape, from, std::min<size_t>(16000, c.size - from));
      EXPECT_EQ(workspace.read(c.names[part]), cassette_snapshot(part_bytes, upper_input, false))
          << c.names[part];
    }
  }
}

TEST(Snapmill, AProgramFileBecomesASnapshotAtItsLoadAddress) {
  struct Case {
    std::vector<std::string> arguments;
    Bytes data;
    Bytes debug_record;
  };
  const std::vector<Case> cases = {
      {{"GAME.DGN"}, counting_bytes(300, 1), {}},
      {{"/G", "GAME.DGN"}, counting_bytes(300, 1), {0x00, 0x01, 0x00, 0x30}},
      {{"GAME.DGN"}, {}, {}},                         // a header alone is a program without data
      {{"GAME.DGN"}, counting_bytes(65355, 3), {}},   // the largest program taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + std::to_string(c.data.size()));
    ToolWorkspace workspace;
    workspace.write("GAME.DGN", program_file(2, 0, 0x3000, 0x2800, c.data));
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Writing GAME.pak");
    EXPECT_EQ(workspace.read("GAME.pak"),
              pak(0x2800, c.data, concat({title("GAME.DGN"), c.debug_record, {0x00, 0x30}})));
  }
}

// The header is checked field by field as it is read: a file that ends inside
// it gets the message of the first field it lacks.
TEST(Snapmill, RefusesProgramFilesItCannotConvert) {
  struct Case {
    std::string name;
    Bytes file;
    std::string message;
  };
  const std::string premature = "Premature end of file.";
  const std::string type = "Can only convert machine code .dgn files.";
  const std::string distributed = "Cannot convert distributed format machine code files.";
  const Bytes header = program_file(2, 0, 0x3000, 0x2800, {});
  std::vector<Case> cases = {
      {"file type 3", program_file(3, 0, 0x3000, 0x2800, {1, 2}), type},
      {"distributed format", program_file(2, 0xFF, 0x3000, 0x2800, {1, 2}), distributed},
      {"65356 data bytes", program_file(2, 0, 0x3000, 0x2800, Bytes(65356, 0x12)), "File is too big."},
  };
  for (size_t length = 1; length < 16; ++length) {
    const std::string message = length == 9 ? type : length == 11 ? distributed : premature;
    cases.push_back({"header cut to " + std::to_string(length), slice(header, 0, length), message});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    workspace.write("GAME.dgn", c.file);
    const ToolResult result = workspace.run(program, {"GAME"});
    expect_error(result, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workspace.entries(), std::set<std::string>{"GAME.dgn"});
  }
}

TEST(Snapmill, ASnapshotBecomesTheOtherVariantInPlace) {
  const Bytes memory = counting_bytes(1000, 9);
  const Bytes registers = counting_bytes(12, 0x40);
  const Bytes rest = counting_bytes(306, 0x80);
  const Bytes pc = {0xCD, 0xAB};
  struct Case {
    std::string name;
    Bytes ordinary_section;
    Bytes debug_section;
  };
  const std::vector<Case> cases = {
      {"short", concat({title("SAVED"), pc}), concat({title("SAVED"), {0x00, 0x01}, pc, pc})},
      {"long", concat({title("SAVED"), pc, registers, rest}),
       concat({title("SAVED"), {0x00, 0x01}, pc, pc, registers, {0x00, 0x00}, rest})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    const Bytes ordinary = pak(0x1234, memory, c.ordinary_section);
    workspace.write("GAME.pak", ordinary);
    const ToolResult to_debug = workspace.run(program, {"GAME"});
    EXPECT_EQ(to_debug.status, 0);
    EXPECT_EQ(to_debug.err, "");
    EXPECT_EQ(to_debug.out, "Writing GAME.pak");
    EXPECT_EQ(workspace.read("GAME.pak"), pak(0x1234, memory, c.debug_section));
    EXPECT_EQ(workspace.run(program, {"GAME.pak"}).status, 0);
    EXPECT_EQ(workspace.read("GAME.pak"), ordinary);
  }
}

// Converted back from the ordinary variant, the debug record holds the PC,
// no longer the start of the cassette data.
TEST(Snapmill, ADebugCassetteSnapshotComesBackWithThePcInItsDebugRecord) {
  ToolWorkspace workspace;
  const Bytes tape = cassette(50);
  workspace.write("GAME.cas", tape);
  ASSERT_EQ(workspace.run(program, {"/G", "GAME"}).status, 0);
  ASSERT_EQ(workspace.run(program, {"GAME"}).status, 0);
  EXPECT_EQ(workspace.read("GAME.pak"), cassette_snapshot(tape, "GAME.CAS", false));
  ASSERT_EQ(workspace.run(program, {"GAME"}).status, 0);
  EXPECT_EQ(workspace.read("GAME.pak"),
            pak(0xC000, concat({player_program, tape}),
                concat({title("GAME.CAS"), {0x00, 0x01, 0x00, 0xC0, 0x00, 0xC0}})));
}

TEST(Snapmill, RefusesSnapshotsItCannotConvert) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    Bytes file;
    std::string message;
  };
  const std::string invalid = "Not a valid input file (unknown type).";
  const std::string corrupt = "Data section at end of this file appears to be corrupt.";
  const Bytes section = title("SAVED");
  const std::vector<Case> cases = {
      {"empty file", {"GAME"}, {}, invalid},
      {"cut inside the block header", {"GAME"}, {0x03, 0x00, 0x00}, invalid},
      {"block of 65520 bytes", {"GAME"}, pak(0x0000, Bytes(65520, 0), concat({section, {0, 0}})), invalid},
      {"memory cut short", {"GAME"}, slice(pak(0x1000, Bytes(100, 7), {}), 0, 90), invalid},
      {"no data section", {"GAME"}, pak(0x1000, Bytes(100, 7), {}), corrupt},
      {"data section of 36 bytes", {"GAME"}, pak(0x1000, {1}, concat({section, {0, 0, 0}})), corrupt},
      {"data section of 401 bytes", {"GAME"}, pak(0x1000, {1}, Bytes(401, 0)), corrupt},
      {"/G", {"/G", "GAME"}, pak(0x1000, {1}, concat({section, {0, 0}})),
       "Debug output option not appropriate for .pak format input files."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    workspace.write("GAME.pak", c.file);
    const ToolResult result = workspace.run(program, c.arguments);
    expect_error(result, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workspace.read("GAME.pak"), c.file);
  }
}

// The argument as typed first, then with .pak, .dgn and .cas; the title names
// the file that was read. A directory is passed over.
TEST(Snapmill, LooksForTheInputInAFixedOrder) {
  const Bytes snapshot = pak(0x1000, {1, 2}, concat({title("SAVED SNAPSHOT"), {0x00, 0x10}}));
  const Bytes program_bytes = program_file(2, 0, 0x3000, 0x2800, {1});
  const Bytes tape = cassette(10);
  struct Case {
    std::vector<std::string> files;
    std::string expected_title;
  };
  const std::vector<Case> cases = {
      {{"GAME", "GAME.pak", "GAME.dgn", "GAME.cas"}, "GAME"},
      {{"GAME.pak", "GAME.dgn", "GAME.cas"}, "SAVED SNAPSHOT"},
      {{"GAME.dgn", "GAME.cas"}, "GAME.DGN"},
      {{"GAME.cas"}, "GAME.CAS"},
      {{"GAME/", "GAME.cas"}, "GAME.CAS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.files));
    ToolWorkspace workspace;
    for (const std::string& file : c.files) {
      if (file.back() == '/') std::filesystem::create_directory(workspace.directory() / file);
      else if (file == "GAME.pak") workspace.write(file, snapshot);
      else if (file == "GAME.dgn") workspace.write(file, program_bytes);
      else workspace.write(file, tape);
    }
    const ToolResult result = workspace.run(program, {"GAME"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const Bytes output = workspace.read("GAME.pak");
    ASSERT_GE(output.size(), 35u);
    const Bytes section_start = slice(output, 4 + (output[0] | output[1] << 8), 33);
    EXPECT_EQ(section_start, title(c.expected_title));
  }
}

// Only the file name loses its extension; full stops in folder names stay.
TEST(Snapmill, OutputNamesComeFromTheArgumentWithoutItsExtension) {
  struct Case {
    std::string input;
    std::string argument;
    std::string output;
  };
  ToolWorkspace workspace;
  const std::string absolute = (workspace.directory() / "GAME").string();
  const std::vector<Case> cases = {
      {"sub/GAME.cas", "sub/GAME", "sub/GAME.pak"},
      {"sub.d/GAME.CAS", "sub.d/GAME.CAS", "sub.d/GAME.pak"},
      {"GAME.CAS", "GAME.CAS", "GAME.pak"},
      {"GAME.cas", "./GAME.cas", "./GAME.pak"},
      {"GAME.cas", "../work/GAME", "../work/GAME.pak"},
      {"GAME.cas", absolute, absolute + ".pak"},
      {"GAME.v1.cas", "GAME.v1.cas", "GAME.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::filesystem::remove_all(workspace.directory());
    workspace.write(c.input, cassette(10));
    const ToolResult result = workspace.run(program, {c.argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Writing " + c.output);
    EXPECT_TRUE(std::filesystem::exists(workspace.directory() / c.output));
  }
}

// As the emulator finds its files: the names tried match what is on disk
// without regard to letter case, and an output replaces the file of that
// name in whatever case it is written.
TEST(Snapmill, FindsItsFilesWithoutRegardToLetterCase) {
  struct Case {
    std::string file;
    Bytes bytes;
    std::string argument;
    std::string out;
    std::set<std::string> entries;
  };
  const Bytes snapshot = pak(0x1000, {1, 2}, concat({title("SAVED"), {0x00, 0x10}}));
  const std::vector<Case> cases = {
      {"GAME.CAS", cassette(10), "game", "Writing game.pak", {"GAME.CAS", "game.pak"}},
      {"Game.Dgn", program_file(2, 0, 0x3000, 0x2800, {1}), "GAME", "Writing GAME.pak", {"Game.Dgn", "GAME.pak"}},
      {"Game.Pak", snapshot, "GAME", "Writing GAME.pak", {"Game.Pak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolWorkspace workspace;
    workspace.write(c.file, c.bytes);
    const ToolResult result = workspace.run(program, {c.argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(workspace.entries(), c.entries);
  }
}

TEST(Snapmill, NoInputFound) {
  ToolWorkspace workspace;
  const ToolResult result = workspace.run(program, {"GAME.xyz"});
  expect_error(result, "Failed to open GAME.cas, GAME.dgn, or GAME.pak!");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(workspace.entries().empty());
}

TEST(Snapmill, AnOutputThatCannotBeCreatedIsReported) {
  struct Case {
    std::string input;
    Bytes bytes;
    std::string blocked;
    std::string out;
    std::set<std::string> left;
  };
  const std::vector<Case> cases = {
      // A cassette's part is announced before its file is created.
      {"GAME.cas", cassette(10), "GAME.pak", "Writing GAME.pak", {"GAME.cas", "GAME.pak"}},
      // Parts already written stay.
      {"GAME.cas", cassette(20000), "GAM2.pak", "Writing GAM1.pak\nWriting GAM2.pak",
       {"GAME.cas", "GAM1.pak", "GAM2.pak"}},
      {"GAME.dgn", program_file(2, 0, 0x3000, 0x2800, {1}), "GAME.pak", "", {"GAME.dgn", "GAME.pak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.blocked);
    ToolWorkspace workspace;
    workspace.write(c.input, c.bytes);
    std::filesystem::create_directory(workspace.directory() / c.blocked);
    const ToolResult result = workspace.run(program, {"GAME"});
    expect_error(result, "Cannot open output file.");
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(workspace.entries(), c.left);
  }
}

// On a full disk the file that would have been replaced stays as it was:
// converting a snapshot in place must not lose the only copy.
TEST(Snapmill, AFailedWriteLeavesTheFileItWouldReplaceAsItWas) {
  struct Case {
    std::string name;
    std::string input;
    Bytes bytes;
    std::string argument;
  };
  const Bytes snapshot = pak(0x1234, counting_bytes(1000, 9), concat({title("SAVED"), {0xCD, 0xAB}}));
  const std::vector<Case> cases = {
      {"snapshot in place", "GAME.pak", snapshot, "GAME"},
      {"cassette", "GAME.cas", cassette(1100), "GAME.cas"},
      {"program file", "GAME.dgn", program_file(2, 0, 0x3000, 0x2800, counting_bytes(1100, 1)), "GAME.dgn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    workspace.write(c.input, c.bytes);
    if (c.input != "GAME.pak") workspace.write("GAME.pak", snapshot);
    const std::set<std::string> before = workspace.entries();
    const ToolResult result = workspace.run(program, {c.argument}, snapshot.size() + 1);
    expect_error(result, "Cannot write output file.");
    EXPECT_EQ(workspace.entries(), before);
    EXPECT_EQ(workspace.read("GAME.pak"), snapshot);
  }
}

// On a terminal the last message line is ended, so that the shell's prompt
// starts on a line of its own; elsewhere the output is exactly the messages.
TEST(Snapmill, MessagesEndTheirLineOnATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{"GAME"}, "Writing GAME.pak\r\n"},
      {{"NONE"}, "Failed to open NONE.cas, NONE.dgn, or NONE.pak!\r\n"},
      {{"LONG"}, "Writing LON1.pak\r\nWriting LON2.pak\r\n"},
      // An error after a message starts a line of its own.
      {{"BLOCKED"}, "Writing BLOCKE1.pak\r\nWriting BLOCKE2.pak\r\nCannot open output file.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ToolWorkspace workspace;
    workspace.write("GAME.cas", cassette(10));
    workspace.write("LONG.cas", cassette(16001));
    workspace.write("BLOCKED.cas", cassette(16001));
    std::filesystem::create_directory(workspace.directory() / "BLOCKE2.pak");
    EXPECT_EQ(workspace.run_on_terminal(program, c.arguments), c.shown);
  }
}

}  // namespace
