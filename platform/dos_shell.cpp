#include "platform/dos_shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/frontend.h"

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
