/*
 * Gives the fuzz targets a failure report and one scratch folder per process. The folder is made
 * on the first call to fuzz_enter_scratch_folder, under /dev/shm when that directory exists and
 * the system temp directory otherwise, becomes the current directory and is removed at exit. Every
 * later call empties it, so each input starts with no files, and relative names given to the write
 * and read helpers land inside it.
 */
#include "core/machine.h"
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct ScratchFolder {
  std::filesystem::path path;
};

ScratchFolder scratch;

void remove_scratch_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch.path, ignored);
}

std::filesystem::path make_scratch_folder() {
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  // mkdtemp replaces the trailing six X characters in place, so the edited string is the path of
  // the folder it made.
  std::string pattern = (base / "orvelle-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz scratch folder");
    std::abort();
  }
  return pattern;
}

}  // namespace

void fuzz_fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
  std::abort();
}

void fuzz_enter_scratch_folder() {
  // An empty path marks the first call, so the folder is made and the exit hook registered only
  // once.
  if (scratch.path.empty()) {
    scratch.path = make_scratch_folder();
    std::atexit(remove_scratch_folder);
    std::filesystem::current_path(scratch.path);
  }
  // Only the entries are removed, not the folder, so the current directory stays valid between
  // inputs.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) std::filesystem::remove_all(entry.path());
}

void fuzz_write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Parent folders are made first, so nested names such as "cartrige/Fuzz.dgn" can be written.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> fuzz_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> fuzz_folder_entries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path)) {
    names.push_back(entry.path().lexically_relative(scratch.path).string());
  }
  // Sorting makes the list independent of iteration order, so targets can compare it with a sorted
  // expected list.
  std::sort(names.begin(), names.end());
  return names;
}
