// A buffered output stream over a file descriptor: the console and every
// result file write through one.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

struct OutputStream {
  int fd = -1;
  // What the stream writes to, for a report that names it ("ex.Eax");
  // null for the console.
  const char* name = nullptr;
  std::size_t used = 0;
  char buffer[4096];
};

// Each stops the run with the write fault when the device refuses the
// output. A descriptor that is not ready (non-blocking, with a slow
// reader) is waited for.
void Write(OutputStream& s, std::string_view text);
void WriteBlanks(OutputStream& s, int count);
void Flush(OutputStream& s);

// Writes text straight to a descriptor, waiting while it is not ready;
// false when the device refuses it. errno then says why.
bool WriteAll(int fd, const char* text, std::size_t length);

// Waits until fd is ready for reading (events POLLIN) or writing (POLLOUT).
void AwaitReady(int fd, short events);

}  // namespace rt
