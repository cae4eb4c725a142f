// The Eshelby tensor of a spheroidal inclusion with semi-axes 1, 1 and s
// (axis 3 the axis of symmetry) in an isotropic matrix.
#pragma once

#include "matrix/matrix6.h"

// The shape integrals of the inclusion, indices 1..3 (index 0 unused).
struct EshelbyIntegrals {
  Extended a[4];      // semi-axes
  Extended I[4];      // single integrals
  Extended II[4][4];  // double integrals, symmetric
};

// The integrals of the oblate (s < 1), prolate (s > 1) or sphere (s = 1)
// branch, with pi taken as 3.1415926.
EshelbyIntegrals ShapeIntegrals(Extended s);

// S for aspect ratio s and matrix Poisson ratio nu: the 3x3 normal block,
// twice S2323, S3131 and S1212 on the shear diagonal, zero elsewhere.
void EshelbyTensor(Extended s, Extended nu, Matrix6& S);
