#include "runtime/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/runerror.h"

namespace rt {
namespace {

constexpr std::size_t kOutputSize = 4096;
constexpr std::size_t kInputSize = 65536;

int g_output_fd = STDOUT_FILENO;
char g_output[kOutputSize];
std::size_t g_output_used = 0;

int g_input_fd = STDIN_FILENO;
unsigned char g_input_buffer[kInputSize];
const unsigned char* g_input = g_input_buffer;
std::size_t g_input_pos = 0;
std::size_t g_input_end = 0;
bool g_input_ended = false;

// Writes all of text; false on a failure of the device.
bool WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(g_output_fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FillInput() {
  if (g_input_ended) return false;
  if (g_input != g_input_buffer) {
    g_input_ended = true;
    return false;
  }
  for (;;) {
    const ssize_t n = read(g_input_fd, g_input_buffer, kInputSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RunError(kReadFault);
    if (n == 0) {
      g_input_ended = true;
      return false;
    }
    g_input_pos = 0;
    g_input_end = static_cast<std::size_t>(n);
    return true;
  }
}

}  // namespace

void FlushConsole() {
  const std::size_t used = g_output_used;
  g_output_used = 0;
  if (!WriteAll(g_output, used)) RunError(kWriteFault);
}

void Write(std::string_view text) {
  while (!text.empty()) {
    if (g_output_used == kOutputSize) FlushConsole();
    const std::size_t n = std::min(text.size(), kOutputSize - g_output_used);
    std::memcpy(g_output + g_output_used, text.data(), n);
    g_output_used += n;
    text.remove_prefix(n);
  }
}

void WriteBlanks(int count) {
  static constexpr std::string_view kBlanks = "                                ";
  while (count > 0) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), kBlanks.size());
    Write(std::string_view(kBlanks.data(), n));
    count -= static_cast<int>(n);
  }
}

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
  const std::size_t used = g_output_used;
  g_output_used = 0;
  WriteAll(g_output, used);
}

void WriteConsoleQuietly(const char* text, std::size_t length) { WriteAll(text, length); }

int PeekInput() {
  if (g_input_pos == g_input_end && !FillInput()) return kEndOfInput;
  return g_input[g_input_pos];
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
      if (PeekInput() == '\n') ReadInput();
      return;
    }
  }
}

void UseConsoleInput(const unsigned char* data, std::size_t size) {
  g_input = data;
  g_input_pos = 0;
  g_input_end = size;
  g_input_ended = false;
}

void UseConsoleFiles(int input_fd, int output_fd) {
  g_input_fd = input_fd;
  g_output_fd = output_fd;
  g_input = g_input_buffer;
  g_input_pos = 0;
  g_input_end = 0;
  g_input_ended = false;
  g_output_used = 0;
}

}  // namespace rt
