// The console: buffered output to standard output, and byte-wise input from
// standard input that never holds more than one buffer of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/stream.h"

namespace rt {

constexpr int kEndOfInput = -1;
constexpr int kEndOfFileChar = 26;

// Output, with CR LF line ends. A failed write stops the run with the
// write fault.
OutputStream& Console();
// Standard error, for the messages of the command line.
OutputStream& ErrorOutput();
void Write(std::string_view text);
void WriteBlanks(int count);
void WriteLineEnd();
void WriteLine(std::string_view text);
// Writes text without a line end and makes it visible at once.
void WritePrompt(std::string_view text);
void FlushConsole();

// For the error stop: write what is pending, ignoring any failure.
void FlushConsoleQuietly();

// Input. A failed read stops the run with the read fault.
int PeekInput();  // the next byte, or kEndOfInput
int ReadInput();  // the next byte, consumed, or kEndOfInput
// Consumes everything up to and including the next line end: CR LF, a CR
// alone or an LF alone. A line ends at its CR at once, so that a reader on
// the other side of a pipe sees the next prompt before it sends more; an LF
// right after that CR is dropped when the next line is read.
void DiscardLine();
bool IsLineEnd(int c);

// Redirection for tests and fuzzers.
void UseConsoleInput(const unsigned char* data, std::size_t size);
void UseConsoleFiles(int input_fd, int output_fd);

}  // namespace rt
