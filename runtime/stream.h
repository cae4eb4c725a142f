// The one way the program writes: a buffered output stream over a file
// descriptor. The console, standard error and every file the program
// writes go through one.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace rt {

struct OutputStream {
  int fd = -1;
  // What the stream writes to, for a report that names it ("ex.Eax");
  // null for the console.
  const char* name = nullptr;
  // A replacement is written under this name, beside `name`, and takes
  // its place when the run commits it; empty otherwise.
  char temporary[512] = {};
  std::size_t used = 0;
  char buffer[4096];
};

// Calls f until it returns other than -1 with errno EINTR: the one retry
// of a system call that a signal interrupted.
template <class F>
auto Retrying(F f) {
  for (;;) {
    const auto result = f();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Creates or empties the file `name` for writing, which the stream then
// names. A file the system refuses stops the run with its error number:
// 3 when a directory on the path does not exist, 4 when no further file
// can be opened, 5 when access is denied, otherwise the system's own. The
// open does not wait: a FIFO that nobody reads is refused at once (6)
// instead of holding the run for ever.
void Create(OutputStream& s, const char* name);

// A file that replaces `name` only once the whole run has succeeded: it is
// written under a temporary name in the same directory and renamed by
// CommitReplacements; a run that stops first removes it, and leaves what
// was there. A name that is not an ordinary file (a FIFO, a device, a
// symbolic link), or a directory that takes no new file, is written
// directly, as Create does. An existing file keeps its permissions, and a
// file that may not be written is refused as Create refuses it.
void CreateReplacement(OutputStream& s, const char* name);
// Renames every replacement that is closed to its name.
void CommitReplacements();
// Closes a replacement that is not to be committed and removes it: what
// was under its name stays.
void DiscardReplacement(OutputStream& s);
// Removes every replacement not committed; for the error stop, so it only
// makes calls that a signal handler may make.
void DiscardReplacements();

// A spool: an unnamed temporary file (in $TMPDIR, else /tmp) that takes a
// large output until it is whole, so that a run that stops on a bad input
// half-way leaves nothing written; it is gone when the program ends.
// CopySpool then writes all that it holds to `to`, and closes it.
void CreateSpool(OutputStream& s);
void CopySpool(OutputStream& spool, OutputStream& to);

// Each stops the run with the write fault (101) when the device refuses
// the output. A descriptor that is not ready (non-blocking, with a slow
// reader) is waited for.
void Write(OutputStream& s, std::string_view text);
void WriteBlanks(OutputStream& s, int count);
void Flush(OutputStream& s);
// Writes out what is pending and closes the file.
void Close(OutputStream& s);

// Writes text straight to a descriptor, waiting while it is not ready;
// false when the device refuses it. errno then says why.
bool WriteAll(int fd, const char* text, std::size_t length);

// Waits until fd is ready for reading (events POLLIN) or writing (POLLOUT).
void AwaitReady(int fd, short events);

// The error number of a file the system refused to create (errno error).
int CreationErrorNumber(int error);

}  // namespace rt
