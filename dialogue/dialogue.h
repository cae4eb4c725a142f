// The start of a run: the banner, the shared arrays and the seven questions.
#pragma once

#include "dialogue/shared.h"

void ShowBanner();
// Both stiffness matrices start as copies of the identity.
void InitArrays(Matrix6& Cm, Matrix6& Cf);
// Asks the seven questions; between the fourth and the fifth answer it
// builds Cm, Gm and Cf. Questions 5, 6 and 7 are asked again while their
// answer is out of range.
void ReadParameters(ModelParameters& p);
