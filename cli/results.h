// What a run without questions computes: the model at every volume
// fraction, with the bounds and the composite's stiffness.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "matrix/matrix6.h"
#include "model/orientation.h"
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
  // With an orientation tensor: its closure, and the averaged stiffness
  // (Pa) and its constants, in the axes of A.
  Tensor4 A4;
  Matrix6 oriented_stiffness[kMaxSteps + 1];
  OrthotropicConstants oriented[kMaxSteps + 1];
};

// A column of the output: a constant of the estimate or of a bound, or of
// the averaged stiffness.
struct Column {
  std::string name;
  bool modulus;
  std::function<Extended(int)> value;  // of row i, moduli in Pa
};

// The columns of the options' results, after the volume fraction: the
// seven constants and their bounds, or the twelve of the averaged
// stiffness.
std::vector<Column> Columns(const Options& options, const CommandLineResults& results);
// The value of row i, moduli in the options' units.
Extended Value(const Column& column, int i, Units units);

// The same computation as the questions' run, for the options' phases,
// aspect ratio and volume fractions.
void ComputeResults(const Options& options, CommandLineResults& results);

// A modulus held in Pa in the units of the options.
Extended InUnits(Extended pascal, Units units);
