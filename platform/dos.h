// DOS file access on a Linux file system.
#pragma once
#include <cstdio>
#include <string>

// Opens a file by its DOS path. Backslashes separate directories, and each
// component is matched against what exists on disk without regard to case;
// a file that does not exist yet is created with the case as written.
// Returns nullptr when the file cannot be opened.
FILE* dos_open(const char* dos_path, const char* mode);

// The Linux path a DOS path names (existing components matched without regard to case).
std::string dos_resolve_path(const char* dos_path);
