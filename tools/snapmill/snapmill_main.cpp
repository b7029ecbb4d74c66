#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/formats/cassette_format.h"
#include "media/formats/program_file.h"
#include "tools/snapmill/snapmill.h"

SnapmillRun snapmill;

void fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

namespace {

void print_usage(const char* program) {
  std::printf("\nsnapmill Utility V1.3 (Feb 27 1994)\n");
  std::printf("Usage: %s [/G] filename[.cas/dgn/pak]\n", program);
  std::printf("\t/G\tdebug format output\n");
}

bool is_debug_option(const char* argument) { return strncasecmp(argument, "/G", 2) == 0; }

// A directory is passed over as DOS would refuse to open it, so that a game's
// folder does not hide the game's own files.
std::FILE* open_regular_file(const std::string& name) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return nullptr;
  return std::fopen(name.c_str(), "rb");
}

// The argument as typed, then with each extension in turn.
void open_input(const std::string& argument) {
  const std::string& base = snapmill.base_name;
  for (const std::string& name : {argument, base + ".pak", base + ".dgn", base + ".cas"}) {
    snapmill.input = open_regular_file(name);
    if (snapmill.input) {
      snapmill.input_name = name;
      return;
    }
  }
  fail("Failed to open " + base + ".cas, " + base + ".dgn, or " + base + ".pak!");
}

struct Conversion {
  int first_byte;
  void (*convert)();
};

constexpr Conversion conversions[] = {
    {cassette_leader_byte, convert_cassette},
    {dgn_signature, convert_program_file},
};

void convert_input() {
  const int first_byte = std::getc(snapmill.input);
  for (const Conversion& conversion : conversions) {
    if (conversion.first_byte == first_byte) return conversion.convert();
  }
  convert_snapshot();
}

}  // namespace

int main(int argc, char** argv) {
  int file_argument = 1;
  if (argc > 1 && is_debug_option(argv[1])) {
    snapmill.debug_output = true;
    file_argument = 2;
  }
  if (file_argument >= argc) {
    print_usage(argv[0]);
    return EXIT_SUCCESS;
  }
  const std::string argument = argv[file_argument];
  snapmill.base_name = argument.substr(0, argument.find('.'));
  open_input(argument);
  snapmill.title = snapshot_title(snapmill.input_name);
  convert_input();
  return EXIT_SUCCESS;
}
