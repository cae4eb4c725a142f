// The seven result files: one two-column text file per elastic constant.
#pragma once

#include <cstdint>

#include "model/sweep.h"
#include "runtime/stream.h"

constexpr int kResultFileCount = 7;
constexpr int kMaxPrefix = 255;

// The seven files, open for writing, each with the output held for it
// until its buffer fills or it is closed.
struct ResultFiles {
  rt::OutputStream file[kResultFileCount];
  char name[kResultFileCount][kMaxPrefix + 8];
};

// Reports completion, asks for the file-name prefix and creates the seven
// files prefix.Eax, .Etr, .nta, .nat, .ntt, .Gtt and .Gat in this order.
void OpenResultFiles(ResultFiles& f);
// Line 1 of each file: " f" in 15 characters, the column title in 20.
void WriteHeaders(ResultFiles& f);
// Row i of every file for i = 0..nvf, before row i + 1 of any; then closes
// the files. vf keeps the last row's volume fraction.
void WriteResults(ResultFiles& f, const PropertyTables& t, Extended fmax, std::int16_t nvf, Extended& vf);
