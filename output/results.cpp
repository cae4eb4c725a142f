#include "output/results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "model/sweep.h"
#include "output/format.h"
#include "runtime/console.h"
#include "runtime/runerror.h"

namespace {

struct FileKind {
  const char* extension;
  const char* title;
  PropertyTable PropertyTables::*table;
  bool modulus;  // held in Pa, written in GPa
};

constexpr FileKind kFiles[kResultFileCount] = {
    {".Eax", "Eax(GPa)", &PropertyTables::Eax, true},       {".Etr", "Etr(GPa)", &PropertyTables::Etr, true},
    {".nta", "nutrax", &PropertyTables::nutrax, false},     {".nat", "nuaxtr", &PropertyTables::nuaxtr, false},
    {".ntt", "nutrtr", &PropertyTables::nutrtr, false},     {".Gtt", "Gtrtr(GPa)", &PropertyTables::Gtrtr, true},
    {".Gat", "Gaxtr(GPa)", &PropertyTables::Gaxtr, true},
};

constexpr Extended kPascalToGiga = 1e-9L;

void Flush(ResultFile& file) {
  const char* p = file.buffer;
  std::size_t left = file.used;
  file.used = 0;
  while (left > 0) {
    const ssize_t n = write(file.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) rt::RunError(rt::kWriteFault);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void Put(ResultFile& file, const char* text, std::size_t length) {
  while (length > 0) {
    if (file.used == sizeof file.buffer) Flush(file);
    const std::size_t n = std::min(length, sizeof file.buffer - file.used);
    std::memcpy(file.buffer + file.used, text, n);
    file.used += n;
    text += n;
    length -= n;
  }
}

void PutBlanks(ResultFile& file, int count) {
  static constexpr char kBlanks[] = "                    ";
  for (; count > 0; count -= 20) Put(file, kBlanks, static_cast<std::size_t>(count < 20 ? count : 20));
}

void PutRight(ResultFile& file, std::string_view text, int width) {
  PutBlanks(file, width - static_cast<int>(text.size()));
  Put(file, text.data(), text.size());
}

void PutFixed(ResultFile& file, const FixedText& t) {
  PutBlanks(file, t.blanks);
  Put(file, t.text, static_cast<std::size_t>(t.length));
}

void PutLineEnd(ResultFile& file) { Put(file, "\r\n", 2); }

}  // namespace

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

void OpenResultFiles(ResultFiles& f) {
  rt::WriteLine("Computation complete.  Output is stored in 7 files. ");
  rt::WritePrompt("Enter prefix for these data files ");
  char prefix[kMaxPrefix];
  const std::size_t length = ReadPrefix(prefix);
  // A NUL would cut the name short and send several files to one name.
  if (std::memchr(prefix, '\0', length) != nullptr) rt::RunError(EINVAL);

  for (int k = 0; k < kResultFileCount; ++k) {
    char name[kMaxPrefix + 8];
    std::memcpy(name, prefix, length);
    std::strcpy(name + length, kFiles[k].extension);
    int fd;
    do {
      fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) rt::RunError(CreationErrorNumber(errno));
    f.file[k].fd = fd;
    f.file[k].used = 0;
  }
}

void WriteHeaders(ResultFiles& f) {
  for (int k = 0; k < kResultFileCount; ++k) {
    PutRight(f.file[k], " f", 15);
    PutRight(f.file[k], kFiles[k].title, 20);
    PutLineEnd(f.file[k]);
  }
}

void WriteResults(ResultFiles& f, const PropertyTables& t, Extended fmax, std::int16_t nvf, Extended& vf) {
  for (std::int16_t i = 0; i <= nvf; ++i) {
    vf = VolumeFraction(i, fmax, nvf);
    const FixedText fraction = FormatFixed(vf, 15, 10);  // the same in all seven files
    for (int k = 0; k < kResultFileCount; ++k) {
      const Extended value = (t.*kFiles[k].table)[i];
      PutFixed(f.file[k], fraction);
      PutFixed(f.file[k], FormatFixed(kFiles[k].modulus ? value * kPascalToGiga : value, 15, 8));
      PutLineEnd(f.file[k]);
    }
  }
  for (int k = 0; k < kResultFileCount; ++k) {
    Flush(f.file[k]);
    if (close(f.file[k].fd) != 0 && errno != EINTR) rt::RunError(rt::kWriteFault);
  }
}
