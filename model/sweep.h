// The sweep over the reinforcement volume fractions 0, fmax/N, ..., fmax.
#pragma once

#include <cstdint>

#include "dialogue/shared.h"

// The volume fraction of step i: (i fmax)/nvf, and 0 for the single step
// of nvf = 0. The sweep and the result files both take it from here.
Extended VolumeFraction(std::int16_t i, Extended fmax, std::int16_t nvf);

// Computes and shows S, writes "Calculating......", and fills entries
// 0..nvf of the seven tables; vf and Cres keep the last step's values.
void SweepVolumeFractions(const ModelParameters& p, Matrix6& S, Extended& vf, CompositeConstants& Cres,
                          PropertyTables& t);
