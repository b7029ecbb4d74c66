// Helpers shared by the test programs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Thrown by the exit hook that tests install, so code that ends the program
// can run inside a test.
struct ProgramExit {
  int status;
};

// Installs the throwing exit hook for the life of the object.
class ExitTrap {
 public:
  ExitTrap();
  ~ExitTrap();
};

// A fresh empty directory that is the current directory for the life of the object.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::filesystem::path& path);
