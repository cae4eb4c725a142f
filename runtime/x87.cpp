#include "runtime/x87.h"

#include <cstdint>
#include <cstring>

namespace rt {
namespace {

// Invalid operation (bit 0), division by zero (bit 2) and overflow (bit 3).
constexpr std::uint16_t kStoppingFaults = 0x01 | 0x04 | 0x08;
constexpr std::uint16_t kAllFaults = 0x3F;

std::uint16_t StoreControlWord() {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

// Clears pending faults, then loads cw.
void LoadControlWord(std::uint16_t cw) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw) : "memory"); }

}  // namespace

void UnmaskStoppingFaults() { LoadControlWord(static_cast<std::uint16_t>(StoreControlWord() & ~kStoppingFaults)); }

bool MaskedScale(long double a, long double b, bool divide, long double& result) {
  const std::uint16_t saved = StoreControlWord();
  LoadControlWord(static_cast<std::uint16_t>(saved | kAllFaults));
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

double NearestDouble(long double x) {
  const std::uint16_t saved = StoreControlWord();
  LoadControlWord(static_cast<std::uint16_t>(saved | kAllFaults));
  __asm__ volatile("" : "+m"(x));
  volatile double d = static_cast<double>(x);
  const double result = d;
  LoadControlWord(saved);
  return result;
}

}  // namespace rt
