#include "model/stiffness.h"

#include "runtime/x87.h"

template <class T>
void IsotropicStiffness(T E, T nu, Matrix6Of<T>& C, T& G) {
  const T one = 1, two = 2;
  // (1 - nu - 2 nu^2)(1 + nu) = (1 - 2 nu)(1 + nu)^2; the factor (1 + nu)
  // is kept in both numerators, so the division meets nu = 0.5 and nu = -1
  // first in C11.
  const T Dn = ((one - nu) - (two * nu) * nu) * (nu + one);
  const T C11 = ((one - nu * nu) * E) / Dn;
  const T C12 = ((E * nu) * (nu + one)) / Dn;
  // At nu = -1 C11 and C12 are 0/0 and G is E/0: G comes after them, so
  // that the invalid operation is met first in every build.
  G = E / rt::After((nu + one) * two, C12);

  C = MakeIdentity<T>();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) C(i, j) = C12;
    C(i, i) = C11;
  }
  for (int i = 4; i <= 6; ++i) C(i, i) = G;
}

template void IsotropicStiffness(Extended, Extended, Matrix6&, Extended&);
template void IsotropicStiffness(Quad, Quad, Matrix6Of<Quad>&, Quad&);
