#include <new>

#include "cli/command_line.h"
#include "cli/options.h"
#include "runtime/runerror.h"
#include "runtime/stream.h"

// A run that the memory does not suffice for ends with one line and 203,
// and leaves the files that were there.
int main(int argc, char** argv) {
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    rt::DiscardReplacements();
    ErrorLine("out of memory (error 203)");
    return rt::kOutOfMemory;
  }
}
