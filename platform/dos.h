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

// Opens an existing file for reading ("rb") as dos_open finds it, but only a
// plain file: a directory, device or named pipe is refused as DOS would
// refuse it, and opening never waits for a pipe's writer.
FILE* dos_open_existing(const char* dos_path);

// The Linux path a DOS path names (existing components matched without regard to case).
std::string dos_resolve_path(const char* dos_path);

// Whether two DOS paths lead to one existing file, also through a link
// under another name.
bool dos_same_file(const char* first_path, const char* second_path);

// The path less the extension of its file name: the name is cut at its
// first full stop, folder names are kept whole ("sub.d\GAME.CAS" gives
// "sub.d\GAME"). Both "\" and "/" separate folders.
std::string dos_path_without_extension(const std::string& dos_path);

// Deletes the file a DOS path names. Returns whether it was removed.
bool dos_remove(const char* dos_path);

// A file written under a temporary name in its target's folder and renamed
// over the target only once complete, so that a full disk or a failed write
// leaves whatever the target held before.
struct DosReplacement {
  FILE* file = nullptr;   // the temporary file, open for writing ("wb")
  std::string target;     // the Linux path being replaced (or created)
  std::string temporary;  // the Linux path of the temporary file
};

// Creates the temporary file for the file a DOS path names. False when it
// cannot be created there or the target is a directory.
bool dos_replace_begin(const char* dos_path, DosReplacement& replacement);
// Writes the file out and renames it over the target. False when any step
// fails; the temporary file is then removed and the target left alone.
bool dos_replace_commit(DosReplacement& replacement);
// Closes and removes the temporary file; the target stays as it was.
void dos_replace_abandon(DosReplacement& replacement);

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

