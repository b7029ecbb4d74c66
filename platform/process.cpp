#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace {
ExitHook exit_hook = nullptr;
}

void pc_set_exit_hook(ExitHook hook) { exit_hook = hook; }

void pc_exit(int status) {
  std::fflush(stdout);
  if (exit_hook) exit_hook(status);
  std::exit(status);
}
