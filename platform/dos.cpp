#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/frontend.h"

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

namespace {

// While the shell runs, the terminal's interrupt and quit keys are for it
// alone, as system() arranges.
struct ShellSignals {
  struct sigaction interrupt, quit;
};

ShellSignals ignore_terminal_signals() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ShellSignals previous;
  sigaction(SIGINT, &ignore, &previous.interrupt);
  sigaction(SIGQUIT, &ignore, &previous.quit);
  return previous;
}

void restore_terminal_signals(const ShellSignals& previous) {
  sigaction(SIGINT, &previous.interrupt, nullptr);
  sigaction(SIGQUIT, &previous.quit, nullptr);
}

const char* user_shell() {
  const char* shell = std::getenv("SHELL");
  return shell && shell[0] ? shell : "/bin/sh";
}

// The child: default signals, then the shell. An exec that fails sends its
// errno through the pipe, which closes by itself when the exec succeeds.
[[noreturn]] void become_shell(const char* shell, int report_fd) {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGQUIT, SIG_DFL);
  execl(shell, shell, static_cast<char*>(nullptr));
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report_fd, &error, sizeof error);
  _exit(127);
}

bool exec_failed(int report_fd) {
  int error = 0;
  ssize_t got;
  do {
    got = read(report_fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got > 0;
}

constexpr timespec kShellPollInterval = {0, 20'000'000};  // one field

// Waits for the shell, polling the frontend. A shell stopped by the terminal
// is killed: it cannot go on.
ShellOutcome wait_for_shell(pid_t child) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG | WUNTRACED);
    if (done == child && WIFSTOPPED(status)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return ShellOutcome::NoTerminal;
    }
    if (done == child || (done < 0 && errno != EINTR)) return ShellOutcome::Ran;
    pc_poll();
    nanosleep(&kShellPollInterval, nullptr);
  }
}

}  // namespace

bool dos_shell_terminal() { return isatty(STDIN_FILENO) == 1; }

ShellOutcome dos_run_shell() {
  if (!dos_shell_terminal()) return ShellOutcome::NoTerminal;
  const char* shell = user_shell();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ShellOutcome::CouldNotStart;
  std::fflush(nullptr);
  const ShellSignals previous = ignore_terminal_signals();
  const pid_t child = fork();
  if (child == 0) become_shell(shell, report[1]);
  close(report[1]);
  ShellOutcome outcome = ShellOutcome::CouldNotStart;
  if (child > 0) {
    const bool failed = exec_failed(report[0]);
    outcome = wait_for_shell(child);
    if (failed) outcome = ShellOutcome::CouldNotStart;
  }
  close(report[0]);
  restore_terminal_signals(previous);
  return outcome;
}
