// The composite as the command line, the library and the Python module
// compute it: one pipeline over the procedures of the dialogue's run, so
// that the seven constants at a volume fraction have the bits the dialogue
// gives them.
#pragma once

#include "matrix/matrix6.h"
#include "model/accuracy.h"
#include "model/meanfield.h"
#include "model/orientation.h"
#include "model/sweep.h"

// The inputs, moduli in GPa as given; Ef = 0 is pores. With an orientation
// tensor the aligned composite is averaged over it.
struct CompositeInput {
  Extended Em, num;
  Extended Ef, nuf;
  Extended aspect;
  bool oriented;
  Tensor2 A;  // of trace 1
  Closure closure;
};

// What every volume fraction of one composite shares.
struct Composite {
  ModelParameters p;  // moduli in Pa
  Extended Ef;        // Pa
  Extended nuf;
  Matrix6 S;
  SharedSteps shared;
  Tensor4 A4;  // the closure of A, when oriented
};

// The phases in Pa (scaled as the questions scale them), S, the steps that
// do not depend on the volume fraction, and the closure of A.
void PrepareComposite(const CompositeInput& in, Composite& c);

// The results at one volume fraction, moduli in Pa.
struct FractionResults {
  CompositeConstants aligned;  // as the seven result files hold them
  Matrix6 stiffness;           // of the aligned composite, Cm M^-1
  // The Voigt and Reuss bounds, when asked for. A bound beyond the extended
  // range does not stop the computation: its values are then all infinite.
  CompositeConstants voigt, reuss;
  // When oriented: the averaged stiffness and its constants, in the axes of
  // A.
  Matrix6 oriented_stiffness;
  OrthotropicConstants oriented;
};

void ComputeFraction(const CompositeInput& in, const Composite& c, Extended vf, bool bounds, FractionResults& r);

// Which results a face shows, and so must hold to the accuracy.
struct ShownResults {
  bool aligned;    // the seven constants
  bool stiffness;  // the aligned (or, oriented, the averaged) stiffness
  bool bounds;
  bool eshelby;
};

// The results at the `count` volume fractions vf, computed by
// ComputeFraction, held against the same computation rounded down and
// rounded up (model/accuracy.h); with faults masked, whatever the run's.
void MeasureAccuracy(const CompositeInput& in, const Composite& c, const Extended* vf, const FractionResults* results,
                     int count, const ShownResults& shown, AccuracyMeter& meter);

// S for aspect ratio s and Poisson ratio nu, held against S rounded down
// and rounded up.
void MeasureEshelbyAccuracy(Extended s, Extended nu, const Matrix6& S, AccuracyMeter& meter);
