// The run-time error stop: every failure of the program ends here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

enum ErrorNumber : int {
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadFault = 100,
  kWriteFault = 101,
  kInvalidNumber = 106,
  kDivisionByZero = 200,
  kOutOfMemory = 203,
  kOverflow = 205,
  kInvalidOperation = 207,
  kInterrupted = 255,
};

// The words for a floating-point fault, after "met": "a division by zero",
// "an overflow", "an invalid operation"; null for another number.
const char* FaultName(int number);

// Ends the run with exit code `number`: pending console output is written
// out, the replacements not yet committed are removed, then the stop is
// reported. system_error (an errno) and subject (the
// file or stream it concerns) say more for a report that names them. The
// location is the address of the call site, as addr2line reads it.
[[noreturn]] void RunError(int number, int system_error = 0, const char* subject = nullptr);
[[noreturn]] void RunErrorAt(int number, std::uintptr_t address);

struct StopReport {
  int number;
  std::uint32_t location;
  int system_error;
  const char* subject;
};

// Formats "Runtime error NNN at XXXX:XXXX." with its CR LF into out;
// returns its length.
std::size_t FormatErrorLine(int number, std::uint32_t location, char (&out)[40]);

// The report of a stop, which gives the exit code to end with. By default
// the error line on the console, and the error number; the command line
// reports on standard error instead, and the dialogue fuzzer returns to
// its next input.
using StopReporter = int (*)(const StopReport& report);
void SetStopReporter(StopReporter reporter);

// The run's set-up, at its start: descriptors 0, 1 and 2 are open (on
// /dev/null where the parent closed them), so that no file the run
// creates takes their numbers; the invalid-operation, division-by-zero and
// overflow faults of the x87 unit stop the run; a keyboard interrupt ends
// it with 255; a closed pipe or a file-size limit makes a write fail
// rather than end the process; and the signals the run relies on are
// unblocked whatever its parent blocked.
void InstallRunTime();

}  // namespace rt
