#include "output/results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "output/format.h"
#include "runtime/console.h"
#include "runtime/runerror.h"

const ResultColumn kResultColumns[kResultFileCount] = {
    {"Eax", "Eax(GPa)", &PropertyTables::Eax, true},       {"Etr", "Etr(GPa)", &PropertyTables::Etr, true},
    {"nta", "nutrax", &PropertyTables::nutrax, false},     {"nat", "nuaxtr", &PropertyTables::nuaxtr, false},
    {"ntt", "nutrtr", &PropertyTables::nutrtr, false},     {"Gtt", "Gtrtr(GPa)", &PropertyTables::Gtrtr, true},
    {"Gat", "Gaxtr(GPa)", &PropertyTables::Gaxtr, true},
};

namespace {

void WriteRight(rt::OutputStream& file, std::string_view text, int width) {
  rt::WriteBlanks(file, width - static_cast<int>(text.size()));
  rt::Write(file, text);
}

// The error number for a file the system refused to create.
int CreationErrorNumber(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return rt::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return rt::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return rt::kAccessDenied;
    default:
      return error;
  }
}

// The prefix typed on the answer line, at most 255 characters kept.
std::size_t ReadPrefix(char (&prefix)[kMaxPrefix]) {
  std::size_t length = 0;
  for (;;) {
    const int c = rt::PeekInput();
    if (c == rt::kEndOfInput || c == rt::kEndOfFileChar || rt::IsLineEnd(c) || length == kMaxPrefix) break;
    prefix[length++] = static_cast<char>(rt::ReadInput());
  }
  rt::DiscardLine();
  return length;
}

}  // namespace

// The open does not wait: a FIFO that nobody reads is refused at once
// (ENXIO) instead of holding the run for ever.
int CreateOutputFile(const char* name) {
  int fd;
  do {
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) rt::RunError(CreationErrorNumber(errno), errno, name);
  // Writes wait for a slow reader again: of the status flags only
  // O_NONBLOCK was set.
  fcntl(fd, F_SETFL, 0);
  return fd;
}

void OpenResultFiles(ResultFiles& f) {
  rt::WriteLine("Computation complete.  Output is stored in 7 files. ");
  rt::WritePrompt("Enter prefix for these data files ");
  char prefix[kMaxPrefix];
  const std::size_t length = ReadPrefix(prefix);
  CreateResultFiles(std::string_view(prefix, length), f);
}

void CreateResultFiles(std::string_view prefix, ResultFiles& f) {
  const std::size_t length = prefix.size() < kMaxPrefix ? prefix.size() : kMaxPrefix;
  // A NUL would cut the name short and send several files to one name.
  if (std::memchr(prefix.data(), '\0', length) != nullptr) rt::RunError(EINVAL, EINVAL, "the prefix");

  for (int k = 0; k < kResultFileCount; ++k) {
    char* name = f.name[k];
    std::memcpy(name, prefix.data(), length);
    name[length] = '.';
    std::strcpy(name + length + 1, kResultColumns[k].name);
    f.file[k].fd = CreateOutputFile(name);
    f.file[k].name = name;
    f.file[k].used = 0;
  }
}

void WriteHeaders(ResultFiles& f) {
  for (int k = 0; k < kResultFileCount; ++k) {
    WriteRight(f.file[k], " f", 15);
    WriteRight(f.file[k], kResultColumns[k].title, 20);
    rt::Write(f.file[k], "\r\n");
  }
}

void WriteResults(ResultFiles& f, const PropertyTables& t, const VolumeFractions& fractions, Extended& vf) {
  for (int i = 0; i < fractions.count; ++i) {
    vf = fractions.vf[i];
    const FixedText fraction = FormatFixed(vf, 15, 10);  // the same in all seven files
    for (int k = 0; k < kResultFileCount; ++k) {
      const Extended value = (t.*kResultColumns[k].table)[i];
      WriteFixed(f.file[k], fraction);
      WriteFixed(f.file[k], FormatFixed(kResultColumns[k].modulus ? value * kPascalToGiga : value, 15, 8));
      rt::Write(f.file[k], "\r\n");
    }
  }
  for (int k = 0; k < kResultFileCount; ++k) {
    rt::Flush(f.file[k]);
    if (close(f.file[k].fd) != 0 && errno != EINTR) rt::RunError(rt::kWriteFault, errno, f.file[k].name);
  }
}
