#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
ExitHook exit_hook = nullptr;
StopHandler stop_handler = nullptr;
}  // namespace

void pc_set_exit_hook(ExitHook hook) { exit_hook = hook; }

void pc_exit(int status) {
  std::fflush(stdout);
  if (exit_hook) exit_hook(status);
  std::exit(status);
}

std::string pc_program_directory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

void pc_set_stop_handler(StopHandler handler) { stop_handler = handler; }

void pc_stop_run() {
  if (stop_handler) stop_handler();
  pc_exit(0);
}
