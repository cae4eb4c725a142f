#include "runtime/runerror.h"

#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "runtime/console.h"

namespace rt {
namespace {

std::uintptr_t g_load_bias = 0;
StopHook g_stop_hook = nullptr;

int FirstObject(dl_phdr_info* info, std::size_t, void*) {
  g_load_bias = info->dlpi_addr;
  return 1;
}

int FaultNumber(int si_code) {
  switch (si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      return kDivisionByZero;
    case FPE_FLTOVF:
      return kOverflow;
    default:
      return kInvalidOperation;
  }
}

void OnFloatingPointFault(int, siginfo_t* info, void* context) {
  // The x87 unit reports a fault at the next floating-point instruction;
  // the address of the faulting instruction itself is in its saved state.
  const auto* uc = static_cast<const ucontext_t*>(context);
  std::uintptr_t address = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
  if (info->si_code != FPE_INTDIV && uc->uc_mcontext.fpregs != nullptr && uc->uc_mcontext.fpregs->rip != 0) {
    address = static_cast<std::uintptr_t>(uc->uc_mcontext.fpregs->rip);
  }
  RunErrorAt(FaultNumber(info->si_code), address);
}

void OnInterrupt(int) { _exit(kInterrupted); }

constexpr std::uint16_t kX87FaultMask = 0x3F;
// Invalid operation (bit 0), division by zero (bit 2) and overflow (bit 3)
// stop the run; denormal operand, underflow and inexact result stay masked.
constexpr std::uint16_t kX87Unmasked = 0x01 | 0x04 | 0x08;

std::uint16_t StoreControlWord() {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void LoadControlWord(std::uint16_t cw) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw) : "memory"); }

// The link-time address of a code address of this program, as addr2line
// reads it.
std::uint32_t CodeLocation(std::uintptr_t address) { return static_cast<std::uint32_t>(address - g_load_bias); }

}  // namespace

std::size_t FormatErrorLine(int number, std::uint32_t location, char (&out)[40]) {
  static const char kHex[] = "0123456789ABCDEF";
  static const char kHead[] = "Runtime error ";
  std::size_t n = 0;
  for (const char* p = kHead; *p != '\0'; ++p) out[n++] = *p;
  const int shown = number % 1000;
  out[n++] = static_cast<char>('0' + shown / 100);
  out[n++] = static_cast<char>('0' + shown / 10 % 10);
  out[n++] = static_cast<char>('0' + shown % 10);
  for (const char* p = " at "; *p != '\0'; ++p) out[n++] = *p;
  for (int shift = 28; shift >= 0; shift -= 4) {
    out[n++] = kHex[(location >> shift) & 0xF];
    if (shift == 16) out[n++] = ':';
  }
  out[n++] = '.';
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

void RunErrorAt(int number, std::uintptr_t address) {
  FlushConsoleQuietly();
  char line[40];
  const std::size_t length = FormatErrorLine(number, CodeLocation(address), line);
  WriteConsoleQuietly(line, length);
  if (g_stop_hook != nullptr) g_stop_hook(number);
  _exit(number);
}

__attribute__((noinline)) void RunError(int number) {
  RunErrorAt(number, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

void SetStopHook(StopHook hook) { g_stop_hook = hook; }

void InstallRunTime() {
  dl_iterate_phdr(FirstObject, nullptr);

  // A console write to a closed pipe is an I/O error of the run, not a signal.
  signal(SIGPIPE, SIG_IGN);

  struct sigaction fault = {};
  fault.sa_sigaction = OnFloatingPointFault;
  fault.sa_flags = SA_SIGINFO;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGFPE, &fault, nullptr);

  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);

  LoadControlWord(static_cast<std::uint16_t>(StoreControlWord() & ~kX87Unmasked));
}

bool MaskedScale(long double a, long double b, bool divide, long double& result) {
  const std::uint16_t saved = StoreControlWord();
  LoadControlWord(static_cast<std::uint16_t>(saved | kX87FaultMask));
  __asm__ volatile("" : "+m"(a), "+m"(b));
  long double r = divide ? a / b : a * b;
  __asm__ volatile("" : "+m"(r));
  LoadControlWord(saved);
  result = r;
  // Read the exponent field as an integer: no floating-point instruction
  // touches a value that may be an infinity or a NaN.
  std::uint16_t top;
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&r) + 8, sizeof top);
  return (top & 0x7FFF) != 0x7FFF;
}

}  // namespace rt
