#include <strings.h>

#include <cstdio>
#include <cstring>

#include "tools/snapmill/snapmill.h"

namespace {

void print_usage(const char* program) {
  std::printf("\nsnapmill Utility V1.3 (Feb 27 1994)\n");
  std::printf("Usage: %s [/G] filename[.cas/dgn/pak]\n", program);
  std::printf("\t/G\tdebug format output\n");
}

// Read on its first two characters; an argument holding a further "/" is an
// absolute path, not the option.
bool is_debug_option(const char* argument) {
  return strncasecmp(argument, "/G", 2) == 0 && std::strchr(argument + 1, '/') == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  SnapmillRequest request;
  int file_argument = 1;
  if (argc > 1 && is_debug_option(argv[1])) {
    request.debug_output = true;
    file_argument = 2;
  }
  if (file_argument >= argc) {
    print_usage(argv[0]);
    return tool_exit_status(ToolStatus::Done);
  }
  request.argument = argv[file_argument];
  const ToolStatus status = snapmill_run(request);
  tool_end_terminal_lines();
  return tool_exit_status(status);
}
