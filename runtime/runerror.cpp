#include "runtime/runerror.h"

#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/console.h"
#include "runtime/stream.h"
#include "runtime/x87.h"

namespace rt {
namespace {

std::uintptr_t g_load_bias = 0;

int ReportOnConsole(const StopReport& report) {
  char line[40];
  const std::size_t length = FormatErrorLine(report.number, report.location, line);
  WriteAll(Console().fd, line, length);
  return report.number;
}

StopReporter g_reporter = ReportOnConsole;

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

// The link-time address of a code address of this program, as addr2line
// reads it.
std::uint32_t CodeLocation(std::uintptr_t address) { return static_cast<std::uint32_t>(address - g_load_bias); }

[[noreturn]] void Stop(int number, std::uintptr_t address, int system_error, const char* subject) {
  FlushConsoleQuietly();
  DiscardReplacements();
  _exit(g_reporter(StopReport{number, CodeLocation(address), system_error, subject}));
}

}  // namespace

const char* FaultName(int number) {
  switch (number) {
    case kDivisionByZero:
      return "a division by zero";
    case kOverflow:
      return "an overflow";
    case kInvalidOperation:
      return "an invalid operation";
    default:
      return nullptr;
  }
}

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

void RunErrorAt(int number, std::uintptr_t address) { Stop(number, address, 0, nullptr); }

__attribute__((noinline)) void RunError(int number, int system_error, const char* subject) {
  Stop(number, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), system_error, subject);
}

void SetStopReporter(StopReporter reporter) { g_reporter = reporter != nullptr ? reporter : ReportOnConsole; }

void InstallRunTime() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free number is fd itself.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
  }
  dl_iterate_phdr(FirstObject, nullptr);

  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  struct sigaction fault = {};
  fault.sa_sigaction = OnFloatingPointFault;
  fault.sa_flags = SA_SIGINFO;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGFPE, &fault, nullptr);

  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);

  sigset_t relied_on;
  sigemptyset(&relied_on);
  sigaddset(&relied_on, SIGFPE);
  sigaddset(&relied_on, SIGINT);
  sigprocmask(SIG_UNBLOCK, &relied_on, nullptr);

  UnmaskStoppingFaults();
}

}  // namespace rt
