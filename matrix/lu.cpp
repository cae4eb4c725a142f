#include "matrix/lu.h"

#include "runtime/console.h"

namespace lu_internal {

void PauseForSingularMatrix() {
  rt::WriteLine("Pause in LUDCMP - singular matrix");
  rt::FlushConsole();
  rt::DiscardLine();
}

}  // namespace lu_internal

void LUSOLV(const Matrix6& F, std::int16_t n, const IndexVector6& perm, Vector6& b) {
  lu_internal::Column x{b};
  if (n == 6) {
    lu_internal::Substitute(F, 6, perm, x, 1);
  } else {
    lu_internal::Substitute(F, n, perm, x, 1);
  }
}
