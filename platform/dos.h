// DOS file access on a Linux file system.
#pragma once
#include <cstdio>
#include <string>

// Opens a file by its DOS path. Backslashes separate directories, and each
// component is matched against what exists on disk without regard to case;
// a file that does not exist yet is created with the case as written.
// Returns nullptr when the file cannot be opened, and for a directory.
FILE* dos_open(const char* dos_path, const char* mode);

// The Linux path a DOS path names (existing components matched without regard to case).
std::string dos_resolve_path(const char* dos_path);

// Deletes the file a DOS path names. Returns whether it was removed.
bool dos_remove(const char* dos_path);

// Runs a command line through the command interpreter (/bin/sh stands in for
// it) and waits for it; an empty command line starts an interactive shell
// that runs until the user leaves it. Returns the command's exit status, or
// -1 when it could not be run or did not exit normally. The caller builds the
// command line: text from outside must be quoted before it goes in.
int dos_run_command(const char* command_line);
