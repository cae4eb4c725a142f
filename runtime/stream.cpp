#include "runtime/stream.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/runerror.h"

namespace rt {

void AwaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

bool WriteAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      AwaitReady(fd, POLLOUT);
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void Flush(OutputStream& s) {
  const std::size_t used = s.used;
  s.used = 0;
  if (!WriteAll(s.fd, s.buffer, used)) RunError(kWriteFault, errno, s.name);
}

void Write(OutputStream& s, std::string_view text) {
  while (!text.empty()) {
    if (s.used == sizeof s.buffer) Flush(s);
    const std::size_t n = std::min(text.size(), sizeof s.buffer - s.used);
    std::memcpy(s.buffer + s.used, text.data(), n);
    s.used += n;
    text.remove_prefix(n);
  }
}

void WriteBlanks(OutputStream& s, int count) {
  static constexpr std::string_view kBlanks = "                                ";
  while (count > 0) {
    const std::size_t n = std::min(static_cast<std::size_t>(count), kBlanks.size());
    Write(s, kBlanks.substr(0, n));
    count -= static_cast<int>(n);
  }
}

}  // namespace rt
