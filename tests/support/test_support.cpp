#include "support/test_support.h"

#include <fstream>
#include <random>

#include "platform/process.h"

namespace {
[[noreturn]] void throw_program_exit(int status) { throw ProgramExit{status}; }
}  // namespace

ExitTrap::ExitTrap() { pc_set_exit_hook(throw_program_exit); }
ExitTrap::~ExitTrap() { pc_set_exit_hook(nullptr); }

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("orvelle-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
