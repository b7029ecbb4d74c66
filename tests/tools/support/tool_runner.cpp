/*
 * Runs a program as a child process inside a temporary work directory and gives back its exit
 * status and output. The output goes either to files or, with both streams joined, to a
 * pseudo-terminal. ToolWorkspace makes a root with a random name that holds "work" and the capture
 * files, so the captures never show up in entries(); the destructor deletes the whole root.
 * run_program forks, and the child changes directory and sets up its streams before execv. The
 * parent reads output before waiting, and any failure in the child up to execv ends it with status
 * 127.
 */
#include "tests/tools/support/tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// A file that is missing or cannot be opened reads as an empty string.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void redirect(int stream, const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Exiting with 127 in the child keeps the program from running with its output in the wrong
  // place.
  if (fd < 0 || ::dup2(fd, stream) < 0) ::_exit(127);
  ::close(fd);
}

// A write past the limit then fails with EFBIG instead of ending the program.
void limit_file_size(size_t limit) {
  const rlimit file_size = {limit, limit};
  if (::setrlimit(RLIMIT_FSIZE, &file_size) != 0) ::_exit(127);
  std::signal(SIGXFSZ, SIG_IGN);
}

// Starts the program in directory with its streams set up by prepare_streams
// (in the child) and returns its exit status once read_output has run.
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& directory, const std::function<void()>& prepare_streams,
                const std::function<void()>& read_output) {
  // argv[0] is the path exactly as given, which the usage messages print back.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    prepare_streams();
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // Reading comes before waitpid so the terminal is drained while the child writes; waiting first
  // could stall a child blocked on a full terminal buffer.
  read_output();
  int wait_status = 0;
  if (::waitpid(child, &wait_status, 0) != child) throw std::runtime_error("waitpid failed");
  // A program killed by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

ToolWorkspace::ToolWorkspace() {
  std::random_device random;
  root_ = std::filesystem::temp_directory_path() / ("orvelle-tool-test-" + std::to_string(random()));
  directory_ = root_ / "work";
  std::filesystem::create_directories(directory_);
}

ToolWorkspace::~ToolWorkspace() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(root_, ignored);
}

ToolResult ToolWorkspace::run(const std::string& program, const std::vector<std::string>& arguments,
                              std::optional<size_t> file_size_limit) const {
  // The capture files sit beside the work directory, not in it, and each run truncates them.
  const std::filesystem::path out_path = root_ / "stdout";
  const std::filesystem::path err_path = root_ / "stderr";
  const auto prepare_streams = [&] {
    redirect(STDOUT_FILENO, out_path);
    redirect(STDERR_FILENO, err_path);
    if (file_size_limit) limit_file_size(*file_size_limit);
  };
  const int status = run_program(program, arguments, directory_, prepare_streams, [] {});
  return {status, file_text(out_path), file_text(err_path)};
}

std::string ToolWorkspace::run_on_terminal(const std::string& program,
                                           const std::vector<std::string>& arguments) const {
  int controller = -1;
  int terminal = -1;
  if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  const auto prepare_streams = [&] {
    if (::dup2(terminal, STDOUT_FILENO) < 0 || ::dup2(terminal, STDERR_FILENO) < 0) ::_exit(127);
    ::close(terminal);
    ::close(controller);
  };
  std::string received;
  const auto read_output = [&] {
    ::close(terminal);  // once the program has gone, reading ends with EIO
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(controller, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(got));
  };
  // The exit status is not returned; only the terminal's bytes are.
  run_program(program, arguments, directory_, prepare_streams, read_output);
  ::close(controller);
  return received;
}

void ToolWorkspace::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path path = directory_ / name;
  // A name such as "sub/GAME.cas" gets its folder created first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ToolWorkspace::read(const std::string& name) const {
  const std::string text = file_text(directory_ / name);
  return {text.begin(), text.end()};
}

std::set<std::string> ToolWorkspace::entries() const {
  std::set<std::string> names;
  // Directories are listed as well, so "sub/GAME.cas" also yields "sub".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_)) {
    names.insert(entry.path().lexically_relative(directory_).string());  // links as themselves
  }
  return names;
}
