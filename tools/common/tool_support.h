// What the three utilities share: how a run ends, how they speak, and how
// they write their files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "platform/dos.h"

// The outcome of a conversion; main() turns it into the exit status.
enum class ToolStatus : uint8_t { Done, Failed };

int tool_exit_status(ToolStatus status);

// Text for the standard output, as it is: a message line is left open for
// the next message, as the utilities always have.
void tool_print(const std::string& text);
// One error message on the standard error stream; returns Failed.
ToolStatus tool_fail(const std::string& message);
// Ends the open message line of each stream that is a terminal, so that the
// shell's prompt starts on a line of its own. Called once as a program ends.
void tool_end_terminal_lines();

// A stream closed when its owner goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Writes the pieces in order into the replacement and renames it over its
// target; false (the target untouched) when any of it fails.
bool tool_write_replacement(DosReplacement& replacement, std::initializer_list<std::span<const uint8_t>> pieces);
