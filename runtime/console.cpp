#include "runtime/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/runerror.h"

namespace rt {
namespace {

constexpr std::size_t kInputSize = 65536;

OutputStream g_output = [] {
  OutputStream s;
  s.fd = STDOUT_FILENO;
  return s;
}();
OutputStream g_error = [] {
  OutputStream s;
  s.fd = STDERR_FILENO;
  s.name = "standard error";
  return s;
}();

int g_input_fd = STDIN_FILENO;
unsigned char g_input_buffer[kInputSize];
const unsigned char* g_input = g_input_buffer;
std::size_t g_input_pos = 0;
std::size_t g_input_end = 0;
bool g_input_ended = false;
// The last line ended at a CR: an LF that comes next belongs to it.
bool g_line_ended_at_cr = false;

bool FillInput() {
  if (g_input_ended) return false;
  if (g_input != g_input_buffer) {
    g_input_ended = true;
    return false;
  }
  for (;;) {
    const ssize_t n = Retrying([] { return read(g_input_fd, g_input_buffer, kInputSize); });
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      AwaitReady(g_input_fd, POLLIN);
      continue;
    }
    if (n < 0) RunError(kReadFault, errno, "standard input");
    if (n == 0) {
      g_input_ended = true;
      return false;
    }
    g_input_pos = 0;
    g_input_end = static_cast<std::size_t>(n);
    return true;
  }
}

int NextByte() {
  if (g_input_pos == g_input_end && !FillInput()) return kEndOfInput;
  return g_input[g_input_pos];
}

}  // namespace

OutputStream& Console() { return g_output; }

OutputStream& ErrorOutput() { return g_error; }

void FlushConsole() { Flush(g_output); }

void Write(std::string_view text) { Write(g_output, text); }

void WriteBlanks(int count) { WriteBlanks(g_output, count); }

void WriteLineEnd() { Write("\r\n"); }

void WriteLine(std::string_view text) {
  Write(text);
  WriteLineEnd();
}

void WritePrompt(std::string_view text) {
  Write(text);
  FlushConsole();
}

void FlushConsoleQuietly() {
  const std::size_t used = g_output.used;
  g_output.used = 0;
  WriteAll(g_output.fd, g_output.buffer, used);
}

int PeekInput() {
  if (g_line_ended_at_cr) {
    g_line_ended_at_cr = false;
    if (NextByte() == '\n') ++g_input_pos;
  }
  return NextByte();
}

int ReadInput() {
  const int c = PeekInput();
  if (c != kEndOfInput) ++g_input_pos;
  return c;
}

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

void DiscardLine() {
  for (;;) {
    const int c = ReadInput();
    if (c == kEndOfInput || c == '\n') return;
    if (c == '\r') {
      g_line_ended_at_cr = true;
      return;
    }
  }
}

void UseConsoleInput(const unsigned char* data, std::size_t size) {
  g_input = data;
  g_input_pos = 0;
  g_input_end = size;
  g_input_ended = false;
  g_line_ended_at_cr = false;
}

void UseConsoleFiles(int input_fd, int output_fd) {
  g_input_fd = input_fd;
  g_output.fd = output_fd;
  g_output.used = 0;
  g_input = g_input_buffer;
  g_input_pos = 0;
  g_input_end = 0;
  g_input_ended = false;
  g_line_ended_at_cr = false;
}

}  // namespace rt
