#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/key_script.h"
#include "platform/keyboard_port.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "support/test_support.h"

namespace {

// Bytes the keyboard sent, with the poll they came at.
struct SentByte {
  int poll;
  uint8_t byte;
  bool operator==(const SentByte&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SentByte& sent) {
  return out << "poll " << sent.poll << ": " << std::hex << int{sent.byte} << std::dec;
}

struct Recorder {
  int poll = 0;
  std::vector<SentByte> sent;
};
Recorder recorder;

void recording_handler() { recorder.sent.push_back({recorder.poll, keyboard_read_port()}); }

class HeadlessFrontend : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    unsetenv("ORVELLE_KEYS");
    unsetenv("ORVELLE_FIELDS");
  }
  static void reset() {
    frontend_stop();
    keyboard_port_reset();
    bios_reset();
    recorder = Recorder{};
  }
  static void start(const char* keys, const char* fields = nullptr) {
    reset();
    setenv("ORVELLE_KEYS", keys, 1);
    if (fields) {
      setenv("ORVELLE_FIELDS", fields, 1);
    } else {
      unsetenv("ORVELLE_FIELDS");
    }
    frontend_start();
  }
  // Runs the frontend for a number of polls with the recording handler installed.
  static std::vector<SentByte> record(int polls) {
    keyboard_set_vector(recording_handler);
    for (recorder.poll = 1; recorder.poll <= polls; ++recorder.poll) pc_poll();
    return recorder.sent;
  }
  // The same for a number of field points, each counted as a poll.
  static std::vector<SentByte> record_fields(int fields) {
    keyboard_set_vector(recording_handler);
    for (recorder.poll = 1; recorder.poll <= fields; ++recorder.poll) pc_field(0);
    return recorder.sent;
  }
};

struct TimingCase {
  const char* script;
  std::vector<SentByte> sent;
};

// Keys go down at one poll, come up kKeyHoldPolls later, and the next key
// goes down after a gap of kKeyGapPolls.
TEST_F(HeadlessFrontend, ScriptTypesScanCodesPollByPoll) {
  const TimingCase cases[] = {
      {"a", {{1, 0x1E}, {4, 0x9E}}},
      {"ab", {{1, 0x1E}, {4, 0x9E}, {7, 0x30}, {10, 0xB0}}},
      {"A", {{1, 0x2A}, {1, 0x1E}, {4, 0x9E}, {4, 0xAA}}},
      {"?", {{1, 0x2A}, {1, 0x35}, {4, 0xB5}, {4, 0xAA}}},
      {" ", {{1, 0x39}, {4, 0xB9}}},
      {"{Up}", {{1, 0xE0}, {1, 0x48}, {4, 0xE0}, {4, 0xC8}}},
      {"{enter}", {{1, 0x1C}, {4, 0x9C}}},
      {"{Ctrl+B}", {{1, 0x1D}, {1, 0x30}, {4, 0xB0}, {4, 0x9D}}},
      {"{Shift+F1}", {{1, 0x2A}, {1, 0x3B}, {4, 0xBB}, {4, 0xAA}}},
      {"{Alt+F9}", {{1, 0x38}, {1, 0x43}, {4, 0xC3}, {4, 0xB8}}},
      {"{Ctrl+Alt+Del}", {{1, 0x1D}, {1, 0x38}, {1, 0xE0}, {1, 0x53}, {4, 0xE0}, {4, 0xD3}, {4, 0xB8}, {4, 0x9D}}},
      {"{Alt++}", {{1, 0x38}, {1, 0x2A}, {1, 0x0D}, {4, 0x8D}, {4, 0xAA}, {4, 0xB8}}},
      {"{{}", {{1, 0x2A}, {1, 0x1A}, {4, 0x9A}, {4, 0xAA}}},
      {"{}}", {{1, 0x2A}, {1, 0x1B}, {4, 0x9B}, {4, 0xAA}}},
      {"{wait 5}a", {{6, 0x1E}, {9, 0x9E}}},
      {"{wait 0}a", {{1, 0x1E}, {4, 0x9E}}},
      {"a{wait 2}{F10}", {{1, 0x1E}, {4, 0x9E}, {9, 0x44}, {12, 0xC4}}},
  };
  for (const TimingCase& c : cases) {
    start(c.script);
    EXPECT_EQ(record(20), c.sent) << c.script;
  }
}

// A key held long repeats as a person's key does, then comes up once.
TEST_F(HeadlessFrontend, HeldKeyRepeatsAfterTheKeyboardsDelay) {
  std::vector<SentByte> expected = {{1, 0x38}, {1, 0x1E}};
  for (int poll = 1 + kRepeatDelayPolls; poll <= 40; poll += kRepeatIntervalPolls) expected.push_back({poll, 0x1E});
  expected.push_back({41, 0x9E});
  expected.push_back({41, 0xB8});
  start("{hold Alt+a 40}");
  EXPECT_EQ(record(50), expected);
  start("{hold F1 3}");
  EXPECT_EQ(record(10), (std::vector<SentByte>{{1, 0x3B}, {4, 0xBB}}));
}

TEST_F(HeadlessFrontend, ScriptMovesTheMouseAndTheJoystick) {
  start("{mouse 100 50}{mouse-buttons 5}{joystick 300 400}{joystick-buttons 2}{wait 1}{joystick 10 20}");
  EXPECT_EQ(mouse_reset(), kMouseInstalled) << "a script that uses the mouse brings one";
  pc_poll();
  MouseStatus status = mouse_status();
  EXPECT_EQ(status.x, 100);
  EXPECT_EQ(status.y, 50);
  EXPECT_EQ(status.buttons, 5);
  EXPECT_EQ(bios_joystick_read(0), 300);
  EXPECT_EQ(bios_joystick_read(1), 400);
  EXPECT_EQ(bios_joystick_buttons(), 0xD0);
  pc_poll();
  EXPECT_EQ(bios_joystick_read(0), 10);
  EXPECT_EQ(bios_joystick_read(1), 20);
  EXPECT_EQ(bios_joystick_buttons(), 0xD0) << "a move keeps the buttons held";
  start("a");
  EXPECT_EQ(mouse_reset(), 0) << "no mouse without mouse steps";
}

TEST_F(HeadlessFrontend, FieldLimitPressesF10AlongsideTheScript) {
  start("{wait 100}a", "5");
  EXPECT_EQ(record_fields(20), (std::vector<SentByte>{{5, 0x44}, {8, 0xC4}}));
  start("", "0");
  EXPECT_EQ(record_fields(5), (std::vector<SentByte>{{1, 0x44}, {4, 0xC4}}));
}

// Polls between the field points (a key wait, the main loop's keyboard poll)
// do not count towards the limit.
TEST_F(HeadlessFrontend, FieldLimitCountsFieldPointsOnly) {
  start("", "3");
  EXPECT_TRUE(record(10).empty());
  EXPECT_EQ(record_fields(5), (std::vector<SentByte>{{3, 0x44}}));
}

TEST_F(HeadlessFrontend, BiosReadKeyWaitsForTheScript) {
  start("{wait 30}Hi{Enter}");
  EXPECT_EQ(bios_read_key(), 0x2348);
  EXPECT_EQ(bios_read_key(), 0x1769);
  EXPECT_EQ(bios_read_key(), 0x1C0D);
}

TEST_F(HeadlessFrontend, BadSettingsAreReportedOnceAndIgnored) {
  struct BadCase {
    const char* keys;
    const char* fields;
    const char* message;
    std::vector<SentByte> sent;
  };
  const BadCase cases[] = {
      {"ab{Bogus}c", nullptr, "ORVELLE_KEYS: cannot read \"{Bogus}\"; the key script is ignored\n", {}},
      {"a", "soon", "ORVELLE_FIELDS: \"soon\" is not a number of fields; no limit is set\n", {{1, 0x1E}, {4, 0x9E}}},
      {"a", "-4", "ORVELLE_FIELDS: \"-4\" is not a number of fields; no limit is set\n", {{1, 0x1E}, {4, 0x9E}}},
  };
  for (const BadCase& c : cases) {
    ::testing::internal::CaptureStderr();
    start(c.keys, c.fields);
    EXPECT_EQ(record(50), c.sent) << c.keys;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST_F(HeadlessFrontend, ScreenStepWritesADumpAtItsPlaceInTheScript) {
  ScratchDirectory scratch;
  pc_screen = PcScreen{};
  pc_screen.text_columns = 40;
  pc_screen.cells[0][0].character = 'X';
  start("a{screen first}");  // after the key and the gap that follows it
  record(static_cast<int>(kKeyHoldPolls + kKeyGapPolls));
  EXPECT_FALSE(std::filesystem::exists("first.txt"));
  record(1);
  ASSERT_TRUE(std::filesystem::exists("first.txt"));
  EXPECT_EQ(read_file("first.txt").front(), 'X');
  pc_screen = PcScreen{};
}

struct SyntaxCase {
  const char* script;
  const char* error;
};

TEST(KeyScript, SyntaxErrorsQuoteTheOffendingText) {
  const SyntaxCase cases[] = {
      {"ab{Bogus}", "cannot read \"{Bogus}\""},
      {"{Enter", "no closing brace in \"{Enter\""},
      {"x{}", "no closing brace in \"{}\""},
      {"{wait}", "cannot read \"{wait}\""},
      {"{wait x}", "cannot read \"{wait x}\""},
      {"{wait -1}", "cannot read \"{wait -1}\""},
      {"{wait 99999999999}", "cannot read \"{wait 99999999999}\""},
      {"{screen ../etc/passwd}", "cannot read \"{screen ../etc/passwd}\""},
      {"{screen .hidden}", "cannot read \"{screen .hidden}\""},
      {"{screen }", "cannot read \"{screen }\""},
      {"{Ctrl+}", "cannot read \"{Ctrl+}\""},
      {"{Hyper+A}", "cannot read \"{Hyper+A}\""},
      {"{F11}", "cannot read \"{F11}\""},
      {"{hold a}", "cannot read \"{hold a}\""},
      {"{hold a 0}", "cannot read \"{hold a 0}\""},
      {"{hold Bogus 5}", "cannot read \"{hold Bogus 5}\""},
      {"{mouse 640 0}", "cannot read \"{mouse 640 0}\""},
      {"{mouse 1}", "cannot read \"{mouse 1}\""},
      {"{mouse 1 2 3}", "cannot read \"{mouse 1 2 3}\""},
      {"{mouse -1 2}", "cannot read \"{mouse -1 2}\""},
      {"{mouse-buttons 8}", "cannot read \"{mouse-buttons 8}\""},
      {"{joystick 65536 0}", "cannot read \"{joystick 65536 0}\""},
      {"{joystick-buttons 4}", "cannot read \"{joystick-buttons 4}\""},
      {"a\tb", "cannot type \"\t\""},
  };
  for (const SyntaxCase& c : cases) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(key_script_parse(c.script, script, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
    EXPECT_TRUE(script.steps.empty()) << c.script;
  }
}

}  // namespace
