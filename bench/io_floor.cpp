// The I/O floor of a complete run: reads the answers, writes the same
// console bytes and creates the same seven files with the same bytes as
// the program, and computes nothing.
#include <fcntl.h>
#include <unistd.h>

#include "bench/io_floor.h"

namespace {

bool WriteAll(int fd, const char* p, unsigned long n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<unsigned long>(w);
  }
  return true;
}

}  // namespace

int main() {
  char buffer[4096];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  if (!WriteAll(STDOUT_FILENO, kConsole, kConsoleSize)) return 1;
  for (const ResultFileBytes& f : kResultFiles) {
    const int fd = open(f.name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !WriteAll(fd, f.bytes, f.size) || close(fd) != 0) return 1;
  }
  return 0;
}
