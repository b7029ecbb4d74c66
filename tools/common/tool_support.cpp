#include "tools/common/tool_support.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// Whether the last text written to each stream left a line open.
struct ToolMessages {
  bool output_line_open = false;
  bool error_line_open = false;
};

ToolMessages messages;

void write_text(std::FILE* stream, bool& line_open, const std::string& text) {
  if (text.empty()) return;
  std::fputs(text.c_str(), stream);
  line_open = text.back() != '\n';
}

void end_terminal_line(std::FILE* stream, bool& line_open) {
  if (line_open && isatty(fileno(stream))) std::fputc('\n', stream);
  line_open = false;
}

}  // namespace

int tool_exit_status(ToolStatus status) { return status == ToolStatus::Done ? EXIT_SUCCESS : EXIT_FAILURE; }

void tool_print(const std::string& text) { write_text(stdout, messages.output_line_open, text); }

// On a terminal the error starts a line of its own after what was printed before.
ToolStatus tool_fail(const std::string& message) {
  end_terminal_line(stdout, messages.output_line_open);
  std::fflush(stdout);
  write_text(stderr, messages.error_line_open, message);
  return ToolStatus::Failed;
}

void tool_end_terminal_lines() {
  end_terminal_line(stdout, messages.output_line_open);
  end_terminal_line(stderr, messages.error_line_open);
  std::fflush(stdout);
}

bool tool_write_replacement(DosReplacement& replacement, std::initializer_list<std::span<const uint8_t>> pieces) {
  for (std::span<const uint8_t> piece : pieces) std::fwrite(piece.data(), 1, piece.size(), replacement.file);
  return dos_replace_commit(replacement);
}
