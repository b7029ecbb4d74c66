#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tools/tapesong/tapesong.h"

namespace {

constexpr unsigned long largest_limit_in_kilobytes = 500;

void print_usage(const char* program) {
  std::printf("\ntapesong Utility V2.0 (Feb 25 1994)\n");
  std::printf("Usage: %s [/Fnnn] [/22] [filename[.cas]]\n\t/Fnnn\tinput file size, range 1 to 500K\n",
              program);
  std::printf("\t/22\toutput 22.05KHz file rather than 44.1KHz\n");
}

bool select_22050(const char*, TapesongRequest& request) {
  request.waveform = &waveform_22050;
  return true;
}

bool set_input_limit(const char* option, TapesongRequest& request) {
  const char* digits = option + 2;
  char* end = nullptr;
  errno = 0;
  const unsigned long kilobytes = std::strtoul(digits, &end, 10);
  if (end == digits || errno == ERANGE || kilobytes < 1 || kilobytes > largest_limit_in_kilobytes) {
    tool_fail("Input file size must be in range 1 to 500K.");
    return false;
  }
  request.input_limit = kilobytes * tapesong_kilobyte;
  return true;
}

struct CommandOption {
  char letter;  // the character after "/" or "-", upper case
  bool (*apply)(const char* option, TapesongRequest& request);
};

// "/22" is recognised by its "2" alone.
constexpr CommandOption command_options[] = {{'2', select_22050}, {'F', set_input_limit}};

const CommandOption* find_option(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const CommandOption& known : command_options) {
    if (known.letter == upper) return &known;
  }
  return nullptr;
}

// "-" always begins an option. "/" begins one only before an option's letter
// in an argument holding no further "/": otherwise it is an absolute path.
bool is_option(const char* argument) {
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument[1] != '\0' && find_option(argument[1]) &&
         std::strchr(argument + 1, '/') == nullptr;
}

bool apply_option(const char* option, TapesongRequest& request) {
  const CommandOption* known = option[1] ? find_option(option[1]) : nullptr;
  if (known) return known->apply(option, request);
  tool_fail(std::string("Unknown option ") + option + ".");
  return false;
}

// Options come first; the first other argument is the file name, and whatever
// follows it is ignored.
std::optional<TapesongRequest> read_command_line(int argc, char** argv) {
  TapesongRequest request;
  int i = 1;
  for (; i < argc && is_option(argv[i]); ++i) {
    if (!apply_option(argv[i], request)) return std::nullopt;
  }
  if (i < argc) request.base_name = dos_path_without_extension(argv[i]);
  return request;
}

ToolStatus run(int argc, char** argv) {
  const std::optional<TapesongRequest> request = read_command_line(argc, argv);
  if (!request) return ToolStatus::Failed;
  return tapesong_run(*request);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(argv[0]);
    return tool_exit_status(ToolStatus::Done);
  }
  const ToolStatus status = run(argc, argv);
  tool_end_terminal_lines();
  return tool_exit_status(status);
}
