#include "output/shortest.h"

#include <charconv>

#include "runtime/x87.h"

std::size_t ShortestText(Extended x, char (&out)[kShortestSize]) {
  const std::to_chars_result r = std::to_chars(out, out + kShortestSize, rt::NearestDouble(x));
  return static_cast<std::size_t>(r.ptr - out);
}

std::string Shortest(Extended x) {
  char text[kShortestSize];
  return std::string(text, ShortestText(x, text));
}
