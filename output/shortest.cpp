#include "output/shortest.h"

#include <charconv>

#include "runtime/x87.h"

std::size_t ShortestText(Extended x, char (&out)[kShortestSize], Form form, int significant) {
  std::to_chars_result r;
  if (form == Form::kExtended) {
    r = std::to_chars(out, out + kShortestSize, x);
  } else if (significant > 0) {
    r = std::to_chars(out, out + kShortestSize, rt::NearestDouble(x), std::chars_format::general, significant);
  } else {
    r = std::to_chars(out, out + kShortestSize, rt::NearestDouble(x));
  }
  return static_cast<std::size_t>(r.ptr - out);
}

std::string Shortest(Extended x, Form form, int significant) {
  char text[kShortestSize];
  return std::string(text, ShortestText(x, text, form, significant));
}
