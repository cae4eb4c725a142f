// Stiffness of an isotropic phase in contracted notation.
#pragma once

#include "matrix/matrix6.h"
#include "model/units.h"

// From the Young's modulus E (Pa) and the Poisson ratio nu: C, starting from
// the identity, gets C12 in the six normal off-diagonal positions, C11 on
// the normal diagonal and G on the shear diagonal; G = E/(2(1 + nu)).
template <class T>
void IsotropicStiffness(T E, T nu, Matrix6Of<T>& C, T& G);
