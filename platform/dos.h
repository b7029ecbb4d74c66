// DOS file access on a Linux file system.
#pragma once
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

// Opens a file by its DOS path. Backslashes separate directories, and each
// component is matched against what exists on disk without regard to case;
// a file that does not exist yet is created with the case as written.
// Returns nullptr when the file cannot be opened, and for a directory.
FILE* dos_open(const char* dos_path, const char* mode);

// The Linux path a DOS path names (existing components matched without regard to case).
std::string dos_resolve_path(const char* dos_path);

// A file rewritten without risk to its old contents: the new contents go to
// a temporary file beside it, which takes its place only once complete.
struct DosReplacement {
  std::string path;       // the Linux path of the file replaced
  std::string temporary;  // the Linux path of the temporary file
};
// Opens the temporary file for the file a DOS path names, which need not
// exist yet (it is then created with the case as written). Returns nullptr,
// with nothing created, when there is no directory to hold it or a directory
// stands under the name.
FILE* dos_open_replacement(const char* dos_path, DosReplacement& replacement);
// Closes the temporary file and puts it in place of the file. Returns false
// when it could not be completed or put in place; the temporary file is
// removed then and the file keeps its old contents.
bool dos_commit_replacement(FILE* file, const DosReplacement& replacement);
// Closes and removes the temporary file; the file keeps its old contents.
void dos_discard_replacement(FILE* file, const DosReplacement& replacement);

// Deletes the file a DOS path names. Returns whether it was removed.
bool dos_remove(const char* dos_path);

// Runs a command line through the command interpreter (/bin/sh stands in for
// it) and waits for it; an empty command line starts an interactive shell
// that runs until the user leaves it. Returns the command's exit status, or
// -1 when it could not be run or did not exit normally. The caller builds the
// command line: text from outside must be quoted before it goes in.
int dos_run_command(const char* command_line);

// A file found in a directory, as a directory listing shows it.
struct DosFileEntry {
  std::string name;  // as it is spelled on disk
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970, UTC
};

// The regular files of a directory (named by its DOS path, matched without
// regard to case) whose names end in extension (".CAS"), also compared
// without regard to case; sorted by name without regard to case. Returns
// false when the directory does not exist or cannot be read.
bool dos_find_files(const char* dos_directory, const char* extension, std::vector<DosFileEntry>& files);

// How a nested shell went.
enum class ShellOutcome : uint8_t { Ran, NoTerminal, CouldNotStart };

// Runs the user's shell ($SHELL, else /bin/sh) in the terminal the program
// was started from, in the current directory, and returns when the user
// leaves it. The frontend is polled meanwhile, so a window stays drawn.
// Without a terminal on standard input nothing is started (NoTerminal); a
// shell that the terminal stops (the program runs in the background) is
// ended and reported the same way, so the program never hangs on it.
ShellOutcome dos_run_shell();
// Whether there is a terminal on standard input for a shell to run in.
bool dos_shell_terminal();
