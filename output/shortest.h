// Numbers for other programs to read: the shortest decimal text that a
// reader of doubles turns back into the double nearest to the value.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/extended.h"

constexpr std::size_t kShortestSize = 32;

// Writes the text of x into out, without a terminating NUL; returns its
// length. Beyond the double range the nearest double is an infinity,
// written "inf" or "-inf".
std::size_t ShortestText(Extended x, char (&out)[kShortestSize]);
// The same text as a string.
std::string Shortest(Extended x);
