#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/frontend.h"
#include "platform/key_script.h"
#include "platform/keyboard_port.h"
#include "platform/machine_picture.h"
#include "platform/mouse.h"
#include "platform/pc_screen.h"
#include "platform/process.h"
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

// The run the limit stops, as the program's stop handler sees it.
struct LimitStop {
  int poll;
};
void throw_limit_stop() { throw LimitStop{recorder.poll}; }

// The limit ends the run itself: it types no key that a full buffer or a
// waiting monitor could swallow. A script it cuts short is reported.
TEST_F(HeadlessFrontend, FieldLimitEndsTheRunItself) {
  struct Case {
    const char* keys;
    const char* fields;
    int stopping_poll;
    std::vector<SentByte> sent;
    std::string errors;
  };
  const Case cases[] = {
      {"a{wait 100}b", "5", 5, {{1, 0x1E}, {4, 0x9E}},
       "orvelle: ORVELLE_FIELDS=5 ended the run with 6 of 9 key script steps left\n"},
      {"a", "20", 20, {{1, 0x1E}, {4, 0x9E}}, ""},
      {"", "0", 1, {}, ""},
  };
  pc_set_stop_handler(throw_limit_stop);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys, c.fields);
    ::testing::internal::CaptureStderr();
    int stopped_at = 0;
    try {
      record_fields(50);
    } catch (const LimitStop& stop) {
      stopped_at = stop.poll;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errors);
    EXPECT_EQ(stopped_at, c.stopping_poll);
    EXPECT_EQ(recorder.sent, c.sent);
  }
  pc_set_stop_handler(nullptr);
}

// Polls between the field points (a key wait, the main loop's keyboard poll)
// do not count towards the limit.
TEST_F(HeadlessFrontend, FieldLimitCountsFieldPointsOnly) {
  pc_set_stop_handler(throw_limit_stop);
  start("", "3");
  EXPECT_NO_THROW(record(10));
  int stopped_at = 0;
  try {
    record_fields(5);
  } catch (const LimitStop& stop) {
    stopped_at = stop.poll;
  }
  EXPECT_EQ(stopped_at, 3);
  pc_set_stop_handler(nullptr);
}

// A signal to end the run (Ctrl+C in the terminal, kill, a closed terminal)
// ends it at the next poll through the emulator's own exit path, so that a
// tape being recorded is put in place; the process itself is not killed.
TEST_F(HeadlessFrontend, StopSignalsEndTheRunAtTheNextPoll) {
  pc_set_stop_handler(throw_limit_stop);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    start("");
    EXPECT_NO_THROW(record(3));
    ::testing::internal::CaptureStderr();
    std::raise(signal);
    int stopped_at = 0;
    try {
      record(3);
    } catch (const LimitStop& stop) {
      stopped_at = stop.poll;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "orvelle: ended by signal " + std::to_string(signal) + "\n");
    EXPECT_EQ(stopped_at, 1);
  }
  pc_set_stop_handler(nullptr);
  // With the frontend stopped the signals have their usual effect again.
  frontend_stop();
  struct sigaction current = {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// While emulated time stands still (the monitor or a screen of the emulator
// waiting for a key), 5000 polls count as a field, so the limit still comes.
TEST_F(HeadlessFrontend, FieldLimitComesWhileEmulatedTimeStandsStill) {
  pc_set_stop_handler(throw_limit_stop);
  start("", "2");
  int stopped_at = 0;
  try {
    record(20000);
  } catch (const LimitStop& stop) {
    stopped_at = stop.poll;
  }
  EXPECT_EQ(stopped_at, 10000);
  pc_set_stop_handler(nullptr);
}

TEST_F(HeadlessFrontend, BiosReadKeyWaitsForTheScript) {
  start("{wait 30}Hi{Enter}");
  EXPECT_EQ(bios_read_key(), 0x2348);
  EXPECT_EQ(bios_read_key(), 0x1769);
  EXPECT_EQ(bios_read_key(), 0x1C0D);
}

TEST_F(HeadlessFrontend, BadSettingsStopStartUpWithOneLineNamingThem) {
  struct BadCase {
    const char* keys;
    const char* fields;
    const char* message;
  };
  const BadCase cases[] = {
      {"ab{Bogus}c", nullptr, "orvelle: ORVELLE_KEYS: cannot read \"{Bogus}\" at character 3\n"},
      {"a", "soon", "orvelle: ORVELLE_FIELDS: \"soon\" is not a number of fields from 0 to 2147483647\n"},
      {"a", "-4", "orvelle: ORVELLE_FIELDS: \"-4\" is not a number of fields from 0 to 2147483647\n"},
      {"a", "2147483648", "orvelle: ORVELLE_FIELDS: \"2147483648\" is not a number of fields from 0 to 2147483647\n"},
      {"a", "99999999999999999999999",
       "orvelle: ORVELLE_FIELDS: \"99999999999999999999999\" is not a number of fields from 0 to 2147483647\n"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.fields ? c.fields : c.keys);
    ExitTrap trap;
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
      start(c.keys, c.fields);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(status, 1);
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

// A machine picture source for the test: one colour all over, or no picture
// (the PC screen shows the emulator's own screens).
bool test_source_has_picture = true;
bool solid_picture(ArtifactSetting, MachinePicture& picture) {
  for (auto& row : picture.pixels)
    for (uint32_t& pixel : row) pixel = 0x123456;
  return test_source_has_picture;
}

TEST_F(HeadlessFrontend, PictureStepWritesTheMachinePictureOrElseTheScreen) {
  ScratchDirectory scratch;
  pc_screen = PcScreen{};
  pc_screen.text_columns = 40;
  pc_screen.cells[0][0].character = 'X';
  machine_picture_install(solid_picture);
  test_source_has_picture = true;
  start("{picture shown}{wait 1}{picture hidden}");
  record(1);
  ASSERT_TRUE(std::filesystem::exists("shown.png"));
  EXPECT_FALSE(std::filesystem::exists("shown.png.tmp"));
  const std::vector<uint8_t> png = read_file("shown.png");
  ASSERT_GT(png.size(), 24u);
  // The PNG header's width and height, big-endian.
  EXPECT_EQ(png[18] << 8 | png[19], kMachinePictureWidth);
  EXPECT_EQ(png[22] << 8 | png[23], kMachinePictureHeight);
  test_source_has_picture = false;
  record(2);
  EXPECT_FALSE(std::filesystem::exists("hidden.png"));
  ASSERT_TRUE(std::filesystem::exists("hidden.txt"));
  EXPECT_EQ(read_file("hidden.txt").front(), 'X');
  machine_picture_install(nullptr);
  pc_screen = PcScreen{};
}

TEST_F(HeadlessFrontend, ScreenDumpsGoWhereTheirPathSays) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("shots");
  const std::string absolute = (scratch.path() / "shots" / "third").string();
  const std::string script =
      "{screen shots/first}{screen ./shots/.second}{screen " + absolute + "}{picture shots/fourth}";
  machine_picture_install(solid_picture);
  test_source_has_picture = true;
  start(script.c_str());
  record(1);
  for (const char* name : {"shots/first.txt", "shots/.second.txt", "shots/third.txt", "shots/fourth.png"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  machine_picture_install(nullptr);
}

struct SyntaxCase {
  const char* script;
  const char* error;
};

TEST(KeyScript, SyntaxErrorsQuoteTheOffendingText) {
  const SyntaxCase cases[] = {
      {"ab{Bogus}", "cannot read \"{Bogus}\" at character 3"},
      {"{Enter", "no closing brace in \"{Enter\" at character 1"},
      {"x{}", "no closing brace in \"{}\" at character 2"},
      {"{wait}", "cannot read \"{wait}\" at character 1"},
      {"{wait x}", "cannot read \"{wait x}\" at character 1"},
      {"{wait -1}", "cannot read \"{wait -1}\" at character 1"},
      {"{wait 99999999999}", "cannot read \"{wait 99999999999}\" at character 1"},
      {"{screen no-such-folder/x}", "cannot read \"{screen no-such-folder/x}\" at character 1"},
      {"{screen /no-such-folder/x}", "cannot read \"{screen /no-such-folder/x}\" at character 1"},
      {"{screen /tmp/}", "cannot read \"{screen /tmp/}\" at character 1"},
      {"{screen }", "cannot read \"{screen }\" at character 1"},
      {"{screen a\nb}", "cannot read \"{screen a\nb}\" at character 1"},
      {"{picture a\x01b}", "cannot read \"{picture a\x01b}\" at character 1"},
      {"{picture no-such-folder/x}", "cannot read \"{picture no-such-folder/x}\" at character 1"},
      {"{picture}", "cannot read \"{picture}\" at character 1"},
      {"{Ctrl+}", "cannot read \"{Ctrl+}\" at character 1"},
      {"{Hyper+A}", "cannot read \"{Hyper+A}\" at character 1"},
      {"{F11}", "cannot read \"{F11}\" at character 1"},
      {"{hold a}", "cannot read \"{hold a}\" at character 1"},
      {"{hold a 0}", "cannot read \"{hold a 0}\" at character 1"},
      {"{hold Bogus 5}", "cannot read \"{hold Bogus 5}\" at character 1"},
      {"{mouse 640 0}", "cannot read \"{mouse 640 0}\" at character 1"},
      {"{mouse 1}", "cannot read \"{mouse 1}\" at character 1"},
      {"{mouse 1 2 3}", "cannot read \"{mouse 1 2 3}\" at character 1"},
      {"{mouse -1 2}", "cannot read \"{mouse -1 2}\" at character 1"},
      {"{mouse-buttons 8}", "cannot read \"{mouse-buttons 8}\" at character 1"},
      {"{joystick 65536 0}", "cannot read \"{joystick 65536 0}\" at character 1"},
      {"{joystick-buttons 4}", "cannot read \"{joystick-buttons 4}\" at character 1"},
      {"a\tb", "cannot type \"\t\" at character 2"},
      {"hello {wait 1}{Bad}", "cannot read \"{Bad}\" at character 15"},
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
