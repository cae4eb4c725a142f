#include "dialogue/run.h"

#include "dialogue/dialogue.h"
#include "matrix/lu.h"
#include "output/results.h"
#include "runtime/console.h"
#include "runtime/runerror.h"

namespace {

// The program's state. It lives for the whole run: the parameters are set
// by the dialogue, S and the tables by the sweep, and only read afterwards.
struct RunState {
  ModelParameters parameters;
  Matrix6 S;
  VolumeFractions fractions;
  Extended vf;
  CompositeConstants Cres;
  PropertyTables tables;
  ResultFiles files;
};

RunState state;

}  // namespace

int RunProgram() {
  rt::InstallRunTime();
  SetZeroRowAction(PauseForSingularMatrix);
  ShowBanner();
  InitArrays(state.parameters.Cm, state.parameters.Cf);
  ReadParameters(state.parameters);
  SweepVolumeFractions(state.parameters, state.S, state.fractions, state.vf, state.Cres, state.tables);
  OpenResultFiles(state.files);
  WriteHeaders(state.files);
  WriteResults(state.files, state.tables, state.fractions, state.vf);
  rt::FlushConsole();
  return 0;
}
