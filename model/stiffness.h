// Stiffness of an isotropic phase in contracted notation.
#pragma once

#include "matrix/matrix6.h"

// Moduli are given in GPa and held in Pa: answer * kGiga. The factor has
// always been a single-precision constant; 10^9 = 2^9 * 1953125 is exact in
// it, so the product is the one extended rounding of answer * 10^9.
constexpr float kGiga = 1e9f;

// From the Young's modulus E (Pa) and the Poisson ratio nu: C, starting from
// the identity, gets C12 in the six normal off-diagonal positions, C11 on
// the normal diagonal and G on the shear diagonal; G = E/(2(1 + nu)).
template <class T>
void IsotropicStiffness(T E, T nu, Matrix6Of<T>& C, T& G);
