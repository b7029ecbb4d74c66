// Long runs of the emulator as a process. Random ROMs, whose only valid part
// is the identification byte, run whatever their bytes make of the
// processor, the I/O page and the emulator's traps: every run must end at its
// field limit, neither hanging nor crashing. An idle machine keeps its
// resident memory flat from a short run to a ten times longer one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct SoakResult {
  bool ended;    // within the time allowed
  int status;    // the exit status, or 128 + the signal that ended it
  long max_rss;  // kilobytes
  std::string errors;
};

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs orvelle headless in folder for a number of fields; a run that outlives
// the time allowed is killed and shows as not ended.
SoakResult run_fields(const fs::path& folder, long fields, std::chrono::seconds allowed) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("ORVELLE_FRONTEND", "headless", 1);
    setenv("ORVELLE_FIELDS", std::to_string(fields).c_str(), 1);
    unsetenv("ORVELLE_KEYS");
    unsetenv("ORVELLE_SPEED");
    if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(127);
    execl(ORVELLE_PROGRAM, ORVELLE_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + allowed;
  int status = 0;
  rusage usage = {};
  bool ended = true;
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      ended = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {ended, code, usage.ru_maxrss, file_text(folder / "err.txt")};
}

// A raw 16 KB ROM dump of random bytes but for its identification byte.
Bytes random_rom(std::mt19937& random, uint8_t identification) {
  Bytes rom(0x4000);
  for (uint8_t& byte : rom) byte = static_cast<uint8_t>(random());
  rom[0xBEC0 - 0x8000] = identification;
  return rom;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sanitizer builds run many times slower.
constexpr std::chrono::seconds kAllowed{600};

TEST(Soak, RandomRomsAllEndAtTheirFieldLimit) {
  constexpr int kRoms = 20;
  constexpr long kFields = 20000;
  const uint8_t identifications[] = {0x00, 0x07, 0x80};  // Dragon 32, Dragon 64, Tandy Color Computer
  for (int seed = 1; seed <= kRoms; ++seed) {
    SCOPED_TRACE("ROM of seed " + std::to_string(seed));
    std::mt19937 random(static_cast<unsigned>(seed));
    ToolWorkspace workspace;
    const uint8_t identification = identifications[seed % 3];
    workspace.write("dragrom.dgn", random_rom(random, identification));
    if (identification == 0x07) workspace.write("d64rom2.dgn", random_rom(random, identification));
    const SoakResult result = run_fields(workspace.directory(), kFields, kAllowed);
    EXPECT_TRUE(result.ended) << "still running after " << kAllowed.count() << " s";
    // A fatal error the ROM's code provokes ends the run too, with status 1.
    EXPECT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status << ": " << result.errors;
    EXPECT_EQ(result.errors.find("Sanitizer"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("runtime error"), std::string::npos) << result.errors;
  }
}

TEST(Soak, AnIdleMachineKeepsItsMemoryFlat) {
  ToolWorkspace workspace;
  workspace.write("dragrom.dgn", read_bytes(DEMO_ROM_FILE));
  fs::create_directory(workspace.directory() / "cassette");
  const SoakResult short_run = run_fields(workspace.directory(), 10000, kAllowed);
  const SoakResult long_run = run_fields(workspace.directory(), 100000, kAllowed);
  ASSERT_TRUE(short_run.ended && long_run.ended);
  ASSERT_EQ(short_run.status, 0) << short_run.errors;
  ASSERT_EQ(long_run.status, 0) << long_run.errors;
  // Page-level noise (the allocator, the C library) is allowed; growth per field is not.
  constexpr long kNoiseKilobytes = 1024;
  EXPECT_LE(long_run.max_rss, short_run.max_rss + kNoiseKilobytes)
      << "resident memory " << short_run.max_rss << " KB after 10,000 fields, " << long_run.max_rss
      << " KB after 100,000";
}

}  // namespace
