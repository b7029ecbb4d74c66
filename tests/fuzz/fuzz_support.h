// What the fuzz targets share: failing loudly on a broken property, and a
// scratch folder for the targets that work on files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Aborts with the condition's text when a property does not hold, so that
// libFuzzer and the corpus replay both report the input.
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzz_fail(#condition, __FILE__, __LINE__))
[[noreturn]] void fuzz_fail(const char* condition, const char* file, int line);

// On the first call makes a fresh folder of this process's own (in memory
// where /dev/shm exists) the current directory, removed again at exit; on
// every call empties it.
void fuzz_enter_scratch_folder();

void fuzz_write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
std::vector<uint8_t> fuzz_read_file(const std::filesystem::path& path);
// The names of everything in the scratch folder, subfolders included.
std::vector<std::string> fuzz_folder_entries();
