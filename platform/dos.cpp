#include "platform/dos.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

bool path_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// directory is "" for the current directory or "/" for the root.
std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory == "/") return directory + name;
  return directory + "/" + name;
}

// The entry of directory that matches name without regard to case: the exact
// spelling when it exists, else the first match in byte order, so that the
// choice does not depend on the order the file system lists entries in.
// Empty when nothing matches.
std::string find_entry(const std::string& directory, const std::string& name) {
  if (path_exists(join(directory, name))) return name;
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return {};
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (best.empty() || best.compare(entry->d_name) > 0) best = entry->d_name;
  }
  closedir(listing);
  return best;
}

bool is_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Beside the file it replaces; a DOS name never has a second extension, so
// this is no other file's name.
constexpr const char* kReplacementSuffix = ".tmp";

// "." and ".." name the same thing in any case; there is nothing to match.
bool is_relative_step(std::string_view component) { return component == "." || component == ".."; }

}  // namespace

std::string dos_resolve_path(const char* dos_path) {
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string resolved = path.starts_with('/') ? "/" : "";
  bool matching = true;  // once a component is missing, nothing below it can exist
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (matching && !is_relative_step(component)) {
      const std::string found = find_entry(resolved, component);
      matching = !found.empty();
      if (matching) component = found;
    }
    resolved = join(resolved, component);
  }
  if (path.ends_with('/') && !resolved.ends_with('/')) resolved += '/';
  return resolved;
}

// DOS opens files only: a directory under the name is no file to read.
FILE* dos_open(const char* dos_path, const char* mode) {
  FILE* file = std::fopen(dos_resolve_path(dos_path).c_str(), mode);
  struct stat info;
  if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

FILE* dos_open_replacement(const char* dos_path, DosReplacement& replacement) {
  replacement.path = dos_resolve_path(dos_path);
  replacement.temporary = replacement.path + kReplacementSuffix;
  if (is_directory(replacement.path)) {
    errno = EISDIR;
    return nullptr;
  }
  return std::fopen(replacement.temporary.c_str(), "wb");
}

bool dos_commit_replacement(FILE* file, const DosReplacement& replacement) {
  const bool complete = std::fclose(file) == 0;
  if (complete && std::rename(replacement.temporary.c_str(), replacement.path.c_str()) == 0) return true;
  std::remove(replacement.temporary.c_str());
  return false;
}

void dos_discard_replacement(FILE* file, const DosReplacement& replacement) {
  std::fclose(file);
  std::remove(replacement.temporary.c_str());
}

bool dos_remove(const char* dos_path) { return std::remove(dos_resolve_path(dos_path).c_str()) == 0; }

int dos_run_command(const char* command_line) {
  const bool interactive = command_line == nullptr || command_line[0] == '\0';
  std::fflush(nullptr);  // what the program printed comes before the command's output
  const int status = std::system(interactive ? "/bin/sh" : command_line);
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
