// The bytes of one complete run, for the I/O floor program.
#pragma once

struct ResultFileBytes {
  const char* name;
  const char* bytes;
  unsigned long size;
};

extern const char kConsole[];
extern const unsigned long kConsoleSize;
extern const ResultFileBytes kResultFiles[7];
