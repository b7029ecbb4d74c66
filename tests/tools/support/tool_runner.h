// Runs a utility program in a fresh directory of its own, as a user would
// from the shell, and collects its exit status and what it printed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ToolResult {
  int status;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

class ToolWorkspace {
 public:
  ToolWorkspace();
  ~ToolWorkspace();
  ToolWorkspace(const ToolWorkspace&) = delete;
  ToolWorkspace& operator=(const ToolWorkspace&) = delete;

  // The directory in which the program runs.
  const std::filesystem::path& directory() const { return directory_; }

  // With a file size limit, no file the program writes can grow beyond that
  // many bytes: a write past it fails as on a full disk.
  ToolResult run(const std::string& program, const std::vector<std::string>& arguments,
                 std::optional<size_t> file_size_limit = std::nullopt) const;
  // Runs the program with both its output streams on a terminal and returns
  // what the terminal received (which shows each line break as "\r\n").
  std::string run_on_terminal(const std::string& program, const std::vector<std::string>& arguments) const;

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> read(const std::string& name) const;
  // The names of everything in the directory, subdirectories included.
  std::set<std::string> entries() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path directory_;
};
