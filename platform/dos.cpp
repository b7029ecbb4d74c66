#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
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

// "." and ".." name the same thing in any case; there is nothing to match.
bool is_relative_step(std::string_view component) { return component == "." || component == ".."; }

// Plain files only: opened without waiting, so that a named pipe with no
// writer cannot hold the program up before it is refused.
int open_plain_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Hidden beside the target and unique to this program run and attempt.
std::string temporary_path(const std::string& target, unsigned attempt) {
  const size_t name_start = target.rfind('/') + 1;  // 0 when there is no folder
  return target.substr(0, name_start) + "." + target.substr(name_start) + "." + std::to_string(getpid()) + "-" +
         std::to_string(attempt) + ".tmp";
}

// Created with the permissions a new file gets, or those of the file it replaces.
int create_temporary(DosReplacement& replacement, const struct stat* replaced) {
  constexpr unsigned kAttempts = 100;
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    replacement.temporary = temporary_path(replacement.target, attempt);
    const int fd = open(replacement.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && replaced) fchmod(fd, replaced->st_mode & 07777);
    return fd;
  }
  return -1;
}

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

FILE* dos_open_existing(const char* dos_path) {
  const int fd = open_plain_file(dos_resolve_path(dos_path));
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bool dos_same_file(const char* first_path, const char* second_path) {
  struct stat first, second;
  return stat(dos_resolve_path(first_path).c_str(), &first) == 0 &&
         stat(dos_resolve_path(second_path).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string dos_path_without_extension(const std::string& dos_path) {
  const size_t folder_end = dos_path.find_last_of("\\/");
  const size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
  return dos_path.substr(0, dos_path.find('.', name_start));
}

bool dos_remove(const char* dos_path) { return std::remove(dos_resolve_path(dos_path).c_str()) == 0; }

bool dos_replace_begin(const char* dos_path, DosReplacement& replacement) {
  replacement = DosReplacement{};
  replacement.target = dos_resolve_path(dos_path);
  struct stat replaced;
  const bool target_exists = stat(replacement.target.c_str(), &replaced) == 0;
  if (target_exists && S_ISDIR(replaced.st_mode)) return false;
  const int fd = create_temporary(replacement, target_exists ? &replaced : nullptr);
  if (fd < 0) return false;
  replacement.file = fdopen(fd, "wb");
  if (replacement.file) return true;
  close(fd);
  std::remove(replacement.temporary.c_str());
  return false;
}

// The data reach the disk before the new name does, so that no crash can
// leave the target holding a file that was never completed.
bool dos_replace_commit(DosReplacement& replacement) {
  bool written = std::fflush(replacement.file) == 0 && !std::ferror(replacement.file) &&
                 fsync(fileno(replacement.file)) == 0;
  written = std::fclose(replacement.file) == 0 && written;
  replacement.file = nullptr;
  if (written && std::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0) return true;
  std::remove(replacement.temporary.c_str());
  return false;
}

void dos_replace_abandon(DosReplacement& replacement) {
  if (replacement.file) std::fclose(replacement.file);
  replacement.file = nullptr;
  std::remove(replacement.temporary.c_str());
}

namespace {

bool has_extension(const std::string& name, const char* extension) {
  const size_t length = std::char_traits<char>::length(extension);
  return name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

bool before_ignoring_case(const DosFileEntry& a, const DosFileEntry& b) {
  const int order = strcasecmp(a.name.c_str(), b.name.c_str());
  return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

bool dos_find_files(const char* dos_directory, const char* extension, std::vector<DosFileEntry>& files) {
  files.clear();
  const std::string directory = dos_resolve_path(dos_directory);
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return false;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (!has_extension(name, extension)) continue;
    struct stat info;
    if (stat(join(directory, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({name, static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_mtime)});
  }
  closedir(listing);
  std::sort(files.begin(), files.end(), before_ignoring_case);
  return true;
}
