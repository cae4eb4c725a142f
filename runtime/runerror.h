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
  kOverflow = 205,
  kInvalidOperation = 207,
  kInterrupted = 255,
};

// Ends the run: pending console output is written out, then the line
// "Runtime error NNN at XXXX:XXXX." and exit code NNN. The location is the
// address of the call site, as addr2line reads it.
[[noreturn]] void RunError(int number);
[[noreturn]] void RunErrorAt(int number, std::uintptr_t address);

// Formats the error line with its CR LF into out; returns its length.
std::size_t FormatErrorLine(int number, std::uint32_t location, char (&out)[40]);

// Installs the stop for floating-point faults and keyboard interrupts, and
// unmasks the invalid-operation, division-by-zero and overflow faults of the
// x87 unit. Called at the start of a run.
void InstallRunTime();

// Replaces what the stop does after its line is written (the dialogue
// fuzzer returns to its next input instead of exiting).
using StopHook = void (*)(int number);
void SetStopHook(StopHook hook);

// a * b, or a / b when divide is set, computed with every x87 fault masked,
// so that a reader can report an answer beyond the extended range as a bad
// answer instead of stopping on the fault. False when the result is not
// finite.
bool MaskedScale(long double a, long double b, bool divide, long double& result);

}  // namespace rt
