#include "tests/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

RunResult RunProgram(const std::string& program, const std::string& input, const RunOptions& options) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    if (!options.input_path.empty()) {
      const int fd = open(options.input_path.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(253);
    }
    if (!options.output_path.empty()) {
      const int fd = open(options.output_path.c_str(), O_WRONLY);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(254);
    }
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(250);
    if (options.limit.resource >= 0) {
      const rlimit l{options.limit.value, options.limit.value};
      if (setrlimit(options.limit.resource, &l) != 0) _exit(251);
    }
    if (options.ignore_sigxfsz) signal(SIGXFSZ, SIG_IGN);
    if (options.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(249);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(252);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (options.close_output) close(out_pipe[0]);

  // Feed the input from a thread so that a program that stops early, or
  // writes much, never blocks the test.
  std::thread feeder([&] {
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(in_pipe[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (options.interrupt_after_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options.interrupt_after_ms));
      kill(pid, SIGINT);
    }
    close(in_pipe[1]);
  });

  RunResult result;
  char buffer[65536];
  while (!options.close_output) {
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  if (!options.close_output) close(out_pipe[0]);
  feeder.join();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string MaskLocation(const std::string& output) {
  static const std::regex kLocation("(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_replace(output, kLocation, "$1????:????.");
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/moritanaka-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace testing_support
