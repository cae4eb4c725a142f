#include "cli/command_line.h"

#include <cstring>
#include <string>

#include "cli/formats.h"
#include "cli/options.h"
#include "cli/plot.h"
#include "cli/results.h"
#include "output/results.h"
#include "output/shortest.h"
#include "runtime/runerror.h"
#include "runtime/stream.h"

namespace {

void ErrorLine(const std::string& text) {
  const std::string line = "moritanaka: " + text + "\n";
  rt::WriteAll(2, line.data(), line.size());
}

const char* FaultName(int number) {
  switch (number) {
    case rt::kDivisionByZero:
      return "a floating-point division by zero";
    case rt::kOverflow:
      return "a floating-point overflow";
    default:
      return "an invalid floating-point operation";
  }
}

// The stop of a run without questions: a line on standard error that
// names what failed, with the same exit code as in the dialogue.
void ReportOnStandardError(const rt::StopReport& report) {
  const std::string number = std::to_string(report.number);
  const std::string subject = report.subject != nullptr ? report.subject : "standard output";
  const std::string reason = report.system_error != 0 ? std::strerror(report.system_error) : "";
  if (report.number == rt::kDivisionByZero || report.number == rt::kOverflow || report.number == rt::kInvalidOperation) {
    ErrorLine(std::string("the computation met ") + FaultName(report.number) +
              ": the inputs are beyond what the model can compute (error " + number + ")");
  } else if (report.number == rt::kWriteFault) {
    ErrorLine("cannot write " + (report.subject != nullptr ? "'" + subject + "'" : subject) + ": " + reason +
              " (error " + number + ")");
  } else {
    ErrorLine("cannot create '" + subject + "': " + reason + " (error " + number + ")");
  }
}

std::string InputsText(const Options& o) {
  return "matrix E = " + Shortest(o.matrix.E) + " GPa, nu = " + Shortest(o.matrix.nu) + "; reinforcement E = " +
         Shortest(o.reinforcement.E) + " GPa, nu = " + Shortest(o.reinforcement.nu) + "; aspect ratio " +
         Shortest(o.aspect);
}

// Why the results are refused: the value that rounding moves most, and by
// how much.
std::string InaccuracyMessage(const Options& o, const AccuracyMeter::Worst& w, const VolumeFractions& fractions) {
  std::string what = w.name;
  if (w.row != 0) what += "[" + std::to_string(w.row) + "][" + std::to_string(w.column) + "]";
  if (w.where >= 0) what += " at vf " + Shortest(fractions.vf[w.where]);
  return "these inputs are beyond what the model computes to 1e-9: the arithmetic moves " + what + " by " +
         Shortest(w.relative_error) + " of its value (" + InputsText(o) + ")";
}

// The results: everything lives for the whole run.
CommandLineResults results;

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
  rt::InstallRunTime();
  rt::SetStopReporter(ReportOnStandardError);
  Options options;
  switch (ParseOptions(argc, argv, options)) {
    case ParseOutcome::kDone:
      return 0;
    case ParseOutcome::kUsageError:
      return 2;
    case ParseOutcome::kRun:
      break;
  }

  ComputeResults(options, results);
  if (!results.accuracy.Holds()) {
    ErrorLine(InaccuracyMessage(options, results.accuracy.WorstValue(), results.fractions));
    return 2;
  }
  if (options.files) {
    static ResultFiles files;
    Extended vf;
    CreateResultFiles(options.prefix, files);
    WriteHeaders(files);
    WriteResults(files, results.tables, results.fractions, vf);
  }
  int code = 0;
  if (!options.plot.empty()) {
    int status = 0;
    switch (DrawPlot(options, results, status)) {
      case PlotOutcome::kDrawn:
        break;
      case PlotOutcome::kNoGnuplot:
        ErrorLine("the plot needs gnuplot, which is not installed; the other results are written");
        break;
      case PlotOutcome::kGnuplotFailed:
        ErrorLine("gnuplot could not draw '" + options.plot + "' (its exit status " + std::to_string(status) + ")");
        code = 1;
        break;
    }
  }
  WriteFormat(options, results);
  return code;
}
