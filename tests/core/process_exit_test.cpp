// The built orvelle program run as a process, as scripts and launchers run
// it: what it prints where, and its exit status. A failure is never status 0,
// and no run with a field limit outlives it, whatever it is doing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The test program sits in <build>/tests, the emulator in <build>.
std::filesystem::path emulator_path() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "orvelle";
}

struct ProcessResult {
  int status;
  std::string output;  // standard output
  std::string errors;  // standard error
};

std::string file_text(const char* path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

// Runs orvelle with the environment settings (NAME=VALUE words) and
// arguments; a run that outlives its time limit shows as status 124.
ProcessResult run_orvelle(const std::string& environment, const std::string& arguments = "") {
  const std::string command = "env -u ORVELLE_KEYS -u ORVELLE_FIELDS -u ORVELLE_SPEED -u ORVELLE_FRONTEND " +
                              environment + " timeout 20 '" + emulator_path().string() + "' " + arguments +
                              " > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text("out.txt"), file_text("err.txt")};
}

// A raw 16 KB Dragon 32 ROM dump (no header) whose reset entry is program.
std::vector<uint8_t> rom_dump(const std::vector<uint8_t>& program) {
  std::vector<uint8_t> rom(0x4000, 0x12);  // NOP
  std::copy(program.begin(), program.end(), rom.begin());
  rom[0xBEC0 - 0x8000] = 0x00;  // the Dragon 32's identification byte
  rom[0xBFFE - 0x8000] = 0x80;  // reset vector $8000
  rom[0xBFFF - 0x8000] = 0x00;
  return rom;
}

const std::vector<uint8_t> kIdle = {0x20, 0xFE};  // $8000: BRA $8000

class OrvelleProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(emulator_path())) GTEST_SKIP() << emulator_path() << " is not built";
  }
  ScratchDirectory scratch;
};

TEST_F(OrvelleProcess, MissingRomFailsWithStatus1AndSaysWhereItLooked) {
  const ProcessResult result = run_orvelle("ORVELLE_FRONTEND=headless");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "ORVELLE <DEBUG>: Cannot Find ROM File\n"
                           "orvelle: looked for dragrom.dgn, then tandyrom.dgn, in CARTRIGE/ and in " +
                               scratch.path().string() +
                               " (letter case ignored); each is a ROM dump (16 KB, or 32 KB for a Dragon 64 "
                               "pair) or a program file, see \"ROM images\" in README.md\n");
}

TEST_F(OrvelleProcess, ARawDumpRunsAndTheFieldLimitEndsItWithBreakAndStatus0) {
  write_file("DRAGROM.DGN", rom_dump(kIdle));
  const ProcessResult result = run_orvelle("ORVELLE_FRONTEND=headless ORVELLE_FIELDS=20");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "ORVELLE <DEBUG>: Break @ 8000\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(OrvelleProcess, BadSettingsStopWithOneLineAndStatus1) {
  write_file("dragrom.dgn", rom_dump(kIdle));
  struct Case {
    const char* environment;
    const char* errors;
  };
  const Case cases[] = {
      {"ORVELLE_FRONTEND=headless ORVELLE_FIELDS=99999999999999999999",
       "orvelle: ORVELLE_FIELDS: \"99999999999999999999\" is not a number of fields from 0 to 2147483647\n"},
      {"ORVELLE_FRONTEND=headless ORVELLE_FIELDS=ten",
       "orvelle: ORVELLE_FIELDS: \"ten\" is not a number of fields from 0 to 2147483647\n"},
      {"ORVELLE_FRONTEND=headless ORVELLE_SPEED=fast",
       "orvelle: ORVELLE_SPEED: \"fast\" is neither max nor a percentage from 1 to 100000\n"},
      {"ORVELLE_FRONTEND=headless 'ORVELLE_KEYS=PRINT{Entr}'",
       "orvelle: ORVELLE_KEYS: cannot read \"{Entr}\" at character 6\n"},
      {"ORVELLE_FRONTEND=window", "orvelle: ORVELLE_FRONTEND: \"window\" is neither sdl nor headless\n"},
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
       "orvelle: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
       "ORVELLE_FRONTEND=headless runs without one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    const ProcessResult result = run_orvelle(c.environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
  }
}

// The limit ends the run itself: not through a key that the debug monitor
// would take as a command or that a full keyboard buffer would drop.
TEST_F(OrvelleProcess, TheFieldLimitEndsEveryRun) {
  struct Case {
    const char* name;
    std::vector<uint8_t> program;
    const char* keys;
    const char* errors_start;  // and, when not empty, "... of 240 key script steps left"
  };
  const std::string sixty_characters(60, 'x');
  const Case cases[] = {
      {"a program that reaches the monitor's default stop address", {0x7E, 0xFF, 0xFF}, "", ""},  // JMP $FFFF
      {"a script that enters the monitor", kIdle, "{Ctrl+B}", ""},
      {"a full keyboard buffer", kIdle, sixty_characters.c_str(),
       "orvelle: ORVELLE_FIELDS=300 ended the run with "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("dragrom.dgn", rom_dump(c.program));
    const ProcessResult result =
        run_orvelle(std::string("ORVELLE_FRONTEND=headless ORVELLE_FIELDS=300 'ORVELLE_KEYS=") + c.keys + "'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.rfind("ORVELLE <DEBUG>: Break @ ", 0), 0u) << result.output;
    EXPECT_EQ(result.errors.rfind(c.errors_start, 0), 0u) << result.errors;
    if (*c.errors_start) {
      EXPECT_TRUE(result.errors.ends_with(" of 240 key script steps left\n")) << result.errors;
    } else {
      EXPECT_EQ(result.errors, "");
    }
  }
}

TEST_F(OrvelleProcess, ANamedCartridgeThatIsMissingIsWarnedAbout) {
  write_file("dragrom.dgn", rom_dump(kIdle));
  const ProcessResult result = run_orvelle("ORVELLE_FRONTEND=headless ORVELLE_FIELDS=5", "game.dgn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "orvelle: no cartridge: found no program file game.dgn in CARTRIGE/ and in " +
                               scratch.path().string() + " (letter case ignored); running without one\n");
}

}  // namespace
