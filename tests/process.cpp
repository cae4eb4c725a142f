#include "tests/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    close_range(3, ~0u, 0);  // only the standard streams, whatever the test runner holds open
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
  // writes much, never blocks the test. When the program is to be
  // interrupted, its input stays open until it has ended.
  const bool interrupt = !options.interrupt_after.empty();
  std::thread feeder([&] {
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(in_pipe[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (!interrupt) close(in_pipe[1]);
  });

  RunResult result;
  char buffer[65536];
  bool interrupted = false;
  while (!options.close_output) {
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
    if (interrupt && !interrupted && result.output.find(options.interrupt_after) != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
  }
  if (!options.close_output) close(out_pipe[0]);
  feeder.join();
  if (interrupt) close(in_pipe[1]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.max_rss_kb = usage.ru_maxrss;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string MaskLocation(const std::string& output) {
  // "Runtime error NNN at XXXX:XXXX." with upper-case hexadecimal digits.
  static const std::string kHead = "Runtime error ";
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string masked = output;
  for (std::size_t at = masked.find(kHead); at != std::string::npos; at = masked.find(kHead, at + 1)) {
    const std::size_t location = at + kHead.size() + 7;  // after "NNN at "
    if (location + 10 > masked.size() || masked.compare(at + kHead.size() + 3, 4, " at ") != 0) continue;
    bool well_formed = masked[location + 4] == ':' && masked[location + 9] == '.';
    for (std::size_t k : {0, 1, 2, 3, 5, 6, 7, 8}) well_formed = well_formed && hex(masked[location + k]);
    if (!well_formed) continue;
    for (std::size_t k : {0, 1, 2, 3, 5, 6, 7, 8}) masked[location + k] = '?';
  }
  return masked;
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
