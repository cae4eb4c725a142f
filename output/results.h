// The seven result files: one two-column text file per elastic constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogue/shared.h"

constexpr int kResultFileCount = 7;
constexpr int kMaxPrefix = 255;

// An open result file and the output held for it until its buffer fills
// or the file is closed.
struct ResultFile {
  int fd;
  std::size_t used;
  char buffer[4096];
};

struct ResultFiles {
  ResultFile file[kResultFileCount];
};

// Reports completion, asks for the file-name prefix and creates the seven
// files prefix.Eax, .Etr, .nta, .nat, .ntt, .Gtt and .Gat in this order.
void OpenResultFiles(ResultFiles& f);
// Line 1 of each file: " f" in 15 characters, the column title in 20.
void WriteHeaders(ResultFiles& f);
// Row i of every file for i = 0..nvf, before row i + 1 of any; then closes
// the files. vf keeps the last row's volume fraction.
void WriteResults(ResultFiles& f, const PropertyTables& t, Extended fmax, std::int16_t nvf, Extended& vf);

// The prefix typed on the answer line, at most 255 characters kept.
std::size_t ReadPrefix(char (&prefix)[kMaxPrefix]);
// The error number for a file the system refused to create.
int CreationErrorNumber(int error);
