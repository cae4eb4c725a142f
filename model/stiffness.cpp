#include "model/stiffness.h"

#include "runtime/x87.h"

void IsotropicStiffness(Extended E, Extended nu, Matrix6& C, Extended& G) {
  // (1 - nu - 2 nu^2)(1 + nu) = (1 - 2 nu)(1 + nu)^2; the factor (1 + nu)
  // is kept in both numerators, so the division meets nu = 0.5 and nu = -1
  // first in C11.
  const Extended Dn = ((1.0L - nu) - (2.0L * nu) * nu) * (nu + 1.0L);
  const Extended C11 = ((1.0L - nu * nu) * E) / Dn;
  const Extended C12 = ((E * nu) * (nu + 1.0L)) / Dn;
  // At nu = -1 C11 and C12 are 0/0 and G is E/0: G comes after them, so
  // that the invalid operation is met first in every build.
  G = E / rt::After((nu + 1.0L) * 2.0L, C12);

  C = Ident;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) C(i, j) = C12;
    C(i, i) = C11;
  }
  for (int i = 4; i <= 6; ++i) C(i, i) = G;
}
