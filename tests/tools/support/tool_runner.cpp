#include "tests/tools/support/tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void redirect(int stream, const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::dup2(fd, stream) < 0) ::_exit(127);
  ::close(fd);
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
  std::filesystem::remove_all(root_, ignored);
}

ToolResult ToolWorkspace::run(const std::string& program,
                              const std::vector<std::string>& arguments) const {
  const std::filesystem::path out_path = root_ / "stdout";
  const std::filesystem::path err_path = root_ / "stderr";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(directory_.c_str()) != 0) ::_exit(127);
    redirect(STDOUT_FILENO, out_path);
    redirect(STDERR_FILENO, err_path);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  if (::waitpid(child, &wait_status, 0) != child) throw std::runtime_error("waitpid failed");
  const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return {status, file_text(out_path), file_text(err_path)};
}

void ToolWorkspace::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path path = directory_ / name;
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
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_)) {
    names.insert(std::filesystem::relative(entry.path(), directory_).string());
  }
  return names;
}
