#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string program = TAPETWIN_PROGRAM;
const std::string bitstream = "Failed to alter file data (probably a bitstream file).";
const std::string not_header = "First block is not a header block.";
const std::string header_error = "?IO ERROR in header block.";

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint8_t sum_of(const Bytes& bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

// Sync byte, block type, length, payload and checksum (length plus payload).
Bytes block(uint8_t type, const Bytes& payload) {
  return concat({{0x3C, type, static_cast<uint8_t>(payload.size())}, payload,
                 {static_cast<uint8_t>(payload.size() + sum_of(payload))}});
}

Bytes leader(size_t count) { return Bytes(count, 0x55); }

// The rest of a header block after the name: file type, ASCII flag, gap flag,
// execution and load addresses.
const Bytes header_tail = {0x02, 0x00, 0x00, 0x30, 0x00, 0x28, 0x00};

Bytes header_payload(const std::string& name) { return concat({text(name), header_tail}); }

// A tape with two programs: header, data and end-of-file blocks each.
Bytes recording(const std::string& first_name, size_t data_bytes = 300) {
  Bytes data(data_bytes);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  Bytes blocks;
  for (size_t i = 0; i < data.size(); i += 255) {
    const Bytes chunk(data.begin() + static_cast<long>(i),
                      data.begin() + static_cast<long>(std::min(data.size(), i + 255)));
    blocks = concat({blocks, leader(2), block(0x01, chunk)});
  }
  return concat({leader(128), block(0x00, header_payload(first_name)), leader(128), blocks, leader(2),
                 block(0xFF, {}), leader(128), block(0x00, header_payload("OTHER   ")), leader(128),
                 block(0x01, {1, 2, 3}), leader(2), block(0xFF, {})});
}

// The first header block's name starts after 128 leader bytes, the sync
// byte, the type and the length.
constexpr size_t name_offset = 128 + 3;
constexpr size_t checksum_offset = name_offset + 15;

Bytes shifted_by_three_bits(const Bytes& bytes) {
  Bytes out(bytes.size() + 1, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[i] |= static_cast<uint8_t>(bytes[i] << 3);
    out[i + 1] |= static_cast<uint8_t>(bytes[i] >> 5);
  }
  return out;
}

TEST(Tapetwin, WithFewerThanTwoNamesPrintsUsage) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"GAME"}}) {
    ToolWorkspace workspace;
    const ToolResult result = workspace.run(program, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\ntapetwin Utility V1.1 (Feb 27 1994)\nUsage: " + program +
                              " dragon_src dragon_dest\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(workspace.entries().empty());
  }
}

// The copy differs only in the name of the first header block and that
// block's checksum, which changes by the difference of the two name sums.
TEST(Tapetwin, CopiesUnderTheNewNameAsTyped) {
  struct Case {
    std::vector<std::string> arguments;
    std::string source_file;
    std::string tape_name;  // in the source's first header block
    Bytes source;
    std::string destination_file;
    std::string new_tape_name;
  };
  const std::vector<Case> cases = {
      {{"GAME", "new"}, "GAME.cas", "GAME    ", recording("GAME    "), "NEW.cas", "new     "},
      {{"MYPROG", "X"}, "MYPROG.cas", "MYPROG  ", recording("MYPROG  "), "X.cas", "X       "},
      {{"my prog", "a.b*", "ignored"}, "MY_PROG.cas", "my prog ", recording("my prog "), "A_B.cas",
       "a.b*    "},
      // Only the start up to the header block has to fit in 40000 bytes.
      {{"BIG", "COPY"}, "BIG.cas", "BIG     ", recording("BIG     ", 100000), "COPY.cas", "COPY    "},
      // The tape name in the file need not match the one it was asked by.
      {{"GAME", "NEW"}, "GAME.cas", "SOMETHIN", recording("SOMETHIN"), "NEW.cas", "NEW     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolWorkspace workspace;
    workspace.write(c.source_file, c.source);
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Writing " + c.destination_file);
    Bytes expected = c.source;
    std::copy(c.new_tape_name.begin(), c.new_tape_name.end(), expected.begin() + name_offset);
    expected[checksum_offset] = static_cast<uint8_t>(c.source[checksum_offset] + sum_of(text(c.new_tape_name)) -
                                                     sum_of(text(c.tape_name)));
    EXPECT_EQ(workspace.read(c.destination_file), expected);
    EXPECT_EQ(workspace.read(c.source_file), c.source);
  }
}

// Stray bytes before the leader and between leader and sync byte are copied too.
TEST(Tapetwin, FindsTheFirstHeaderBlockAfterOtherBytes) {
  const Bytes source = concat({{0x00, 0x3C, 0x13}, leader(3), {0x00, 0x42}, block(0x00, header_payload("GAME    ")),
                               leader(5), block(0x01, {9, 8, 7})});
  const size_t name_at = 3 + 3 + 2 + 3;
  ToolWorkspace workspace;
  workspace.write("GAME.cas", source);
  ASSERT_EQ(workspace.run(program, {"GAME", "NEW"}).status, 0);
  Bytes expected = source;
  std::copy_n("NEW     ", 8, expected.begin() + name_at);
  expected[name_at + 15] =
      static_cast<uint8_t>(source[name_at + 15] + sum_of(text("NEW     ")) - sum_of(text("GAME    ")));
  EXPECT_EQ(workspace.read("NEW.cas"), expected);
}

// The checksum byte may be the 40000th byte of the file, not the 40001st; the
// header block takes 19 bytes from its sync byte on.
TEST(Tapetwin, TheHeaderBlockMustEndWithinTheFirst40000Bytes) {
  for (const size_t leader_length : {39981u, 39982u}) {
    SCOPED_TRACE(leader_length);
    ToolWorkspace workspace;
    const Bytes source = concat({leader(leader_length), block(0x00, header_payload("GAME    ")), leader(10)});
    workspace.write("GAME.cas", source);
    const ToolResult result = workspace.run(program, {"GAME", "NEW"});
    if (leader_length + 19 == 40000) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(workspace.read("NEW.cas").size(), source.size());
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, bitstream);
      EXPECT_FALSE(std::filesystem::exists(workspace.directory() / "NEW.cas"));
    }
  }
}

// Every refusal leaves the source as it was and makes no destination file.
TEST(Tapetwin, RefusesWhatItCannotCopy) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    Bytes source;  // written as GAME.cas unless empty
    std::string message;
  };
  const Bytes good_header = block(0x00, header_payload("GAME    "));
  Bytes bad_checksum = concat({leader(4), good_header});
  bad_checksum.back() ^= 0x01;
  Bytes changed_payload = concat({leader(4), good_header});
  changed_payload[4 + 3 + 9] ^= 0x40;
  // Cut off after its length byte and 8 of 9 payload bytes, chosen so that
  // the missing byte and checksum, if read as $FF, would pass the test.
  const Bytes cut_short = concat({leader(4), {0x3C, 0x00, 0x09}, text("GAME   }")});
  const std::vector<Case> cases = {
      {"same file", {"game", "GAME"}, recording("GAME    "), "Cannot copy .CAS file onto itself."},
      {"same file after mapping", {"a.b", "A*B"}, {}, "Cannot copy .CAS file onto itself."},
      {"source name too long", {"TOOLONGER", "NEW"}, {}, "Input filename too long (max 8 characters)."},
      {"both names too long", {"TOOLONGER", "TOOLONGER2"}, {}, "Input filename too long (max 8 characters)."},
      {"destination name too long", {"GAME", "NEWNAME12"}, recording("GAME    "),
       "Output filename too long (max 8 characters)."},
      {"no source", {"NONE", "NEW"}, {}, "Failed to open NONE.cas"},
      // Shifted by three bits the leader reads as $AA, so no $55 is found...
      {"bitstream", {"GAME", "NEW"},
       shifted_by_three_bits(concat({leader(128), block(0x00, header_payload("GAME    ")), leader(128)})),
       bitstream},
      // ...unless later bytes happen to hold a $55 and a $3C, which begin no header block.
      {"bitstream with stray byte values", {"GAME", "NEW"}, shifted_by_three_bits(recording("GAME    ")),
       not_header},
      {"leader only", {"GAME", "NEW"}, leader(500), bitstream},
      {"no leader", {"GAME", "NEW"}, concat({{0x3C}, Bytes(100, 0x00)}), bitstream},
      {"no sync byte within 40000 bytes", {"GAME", "NEW"},
       concat({leader(40000), block(0x00, header_payload("GAME    "))}), bitstream},
      {"data block first", {"GAME", "NEW"}, concat({leader(4), block(0x01, header_payload("GAME    "))}),
       not_header},
      {"end of file after the sync byte", {"GAME", "NEW"}, concat({leader(4), {0x3C}}), not_header},
      {"header of 7 payload bytes", {"GAME", "NEW"}, concat({leader(4), block(0x00, text("GAMEXYZ"))}),
       not_header},
      {"empty header", {"GAME", "NEW"}, concat({leader(4), block(0x00, {})}), not_header},
      {"wrong checksum", {"GAME", "NEW"}, bad_checksum, header_error},
      {"payload changed", {"GAME", "NEW"}, changed_payload, header_error},
      {"cut off inside the header block", {"GAME", "NEW"}, cut_short, header_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    if (!c.source.empty()) workspace.write("GAME.cas", c.source);
    const std::set<std::string> before = workspace.entries();
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workspace.entries(), before);
    if (!c.source.empty()) {
      EXPECT_EQ(workspace.read("GAME.cas"), c.source);
    }
  }
}

TEST(Tapetwin, ADirectoryIsNotASource) {
  ToolWorkspace workspace;
  std::filesystem::create_directory(workspace.directory() / "GAME.cas");
  const ToolResult result = workspace.run(program, {"GAME", "NEW"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to open GAME.cas");
}

TEST(Tapetwin, ADestinationThatCannotBeCreatedIsReported) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", recording("GAME    "));
  std::filesystem::create_directory(workspace.directory() / "NEW.cas");
  const ToolResult result = workspace.run(program, {"GAME", "NEW"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to write NEW.cas");
  EXPECT_EQ(result.out, "");
}

// A copy cut short by a full disk is not left looking whole, and the file it
// would have replaced stays as it was.
TEST(Tapetwin, AFailedWriteLeavesTheFileItWouldReplaceAsItWas) {
  ToolWorkspace workspace;
  const Bytes source = recording("GAME    ", 100000);
  const Bytes old_copy = recording("NEW     ", 10);
  workspace.write("GAME.cas", source);
  workspace.write("NEW.cas", old_copy);
  const ToolResult result = workspace.run(program, {"GAME", "NEW"}, 50000);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to write NEW.cas");
  EXPECT_EQ(workspace.entries(), (std::set<std::string>{"GAME.cas", "NEW.cas"}));
  EXPECT_EQ(workspace.read("NEW.cas"), old_copy);
  EXPECT_EQ(workspace.read("GAME.cas"), source);
}

// Two names may still lead to one file: a link under the destination's name.
TEST(Tapetwin, RefusesADestinationThatIsTheSourceUnderAnotherName) {
  struct Case {
    std::string name;
    void (*link)(const std::filesystem::path& target, const std::filesystem::path& link);
    std::string target;
    std::string link_name;
  };
  const auto hard = [](const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_hard_link(target, link);
  };
  const auto symbolic = [](const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_symlink(target.filename(), link);
  };
  const std::vector<Case> cases = {
      {"hard link as destination", hard, "GAME.cas", "NEW.cas"},
      {"symbolic link as destination", symbolic, "GAME.cas", "NEW.cas"},
      {"symbolic link as source", symbolic, "NEW.cas", "GAME.cas"},
  };
  const Bytes source = recording("GAME    ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWorkspace workspace;
    workspace.write(c.target, source);
    c.link(workspace.directory() / c.target, workspace.directory() / c.link_name);
    const ToolResult result = workspace.run(program, {"GAME", "NEW"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot copy .CAS file onto itself.");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workspace.read(c.target), source);
    EXPECT_EQ(workspace.entries(), (std::set<std::string>{"GAME.cas", "NEW.cas"}));
  }
}

// As the emulator finds its files: the source matches what is on disk without
// regard to letter case, and the copy replaces the file of its name in
// whatever case that is written.
TEST(Tapetwin, FindsItsFilesWithoutRegardToLetterCase) {
  struct Case {
    std::vector<std::string> arguments;
    std::string source_file;
    std::string existing_copy;  // empty: none
    std::string copy_file;
  };
  const std::vector<Case> cases = {
      {{"bad", "x"}, "bad.cas", "", "X.cas"},
      {{"GAME", "new"}, "Game.Cas", "new.cas", "new.cas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolWorkspace workspace;
    workspace.write(c.source_file, recording("GAME    "));
    if (!c.existing_copy.empty()) workspace.write(c.existing_copy, {1, 2, 3});
    const ToolResult result = workspace.run(program, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(workspace.entries(), (std::set<std::string>{c.source_file, c.copy_file}));
    EXPECT_EQ(workspace.read(c.copy_file).size(), recording("GAME    ").size());
  }
}

// On a terminal the last message line is ended, so that the shell's prompt
// starts on a line of its own; elsewhere the output is exactly the messages.
TEST(Tapetwin, MessagesEndTheirLineOnATerminal) {
  ToolWorkspace workspace;
  workspace.write("GAME.cas", recording("GAME    "));
  EXPECT_EQ(workspace.run_on_terminal(program, {"GAME", "NEW"}), "Writing NEW.cas\r\n");
  EXPECT_EQ(workspace.run_on_terminal(program, {"NONE", "NEW"}), "Failed to open NONE.cas\r\n");
}

}  // namespace
