#include <cstdio>

#include "tools/tapetwin/tapetwin.h"

namespace {

void print_usage(const char* program) {
  std::printf("\ntapetwin Utility V1.1 (Feb 27 1994)\n");
  std::printf("Usage: %s dragon_src dragon_dest\n", program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    print_usage(argv[0]);
    return tool_exit_status(ToolStatus::Done);
  }
  const ToolStatus status = tapetwin_run({argv[1], argv[2]});
  tool_end_terminal_lines();
  return tool_exit_status(status);
}
