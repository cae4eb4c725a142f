// What a run without questions computes: the model at every volume
// fraction, with the bounds and the composite's stiffness.
#pragma once

#include <string>

#include "cli/options.h"
#include "matrix/matrix6.h"
#include "model/sweep.h"

struct CommandLineResults {
  ModelParameters parameters;  // as the questions would set them, moduli in Pa
  Extended Ef, nuf;            // the reinforcement, Pa
  Matrix6 S;
  VolumeFractions fractions;
  Extended vf;
  CompositeConstants last;
  PropertyTables estimate, voigt, reuss;  // the seven constants, moduli in Pa
  Matrix6 factors[kMaxSteps + 1];
  Matrix6 stiffness[kMaxSteps + 1];  // Pa
};

// The same computation as the questions' run, for the options' phases,
// aspect ratio and volume fractions.
void ComputeResults(const Options& options, CommandLineResults& results);

// A modulus held in Pa in the units of the options.
Extended InUnits(Extended pascal, Units units);
const char* UnitName(Units units);
