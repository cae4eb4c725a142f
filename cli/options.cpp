#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <string_view>
#include <utility>
#include <vector>

#include "model/ranges.h"
#include "model/sweep.h"
#include "output/shortest.h"
#include "runtime/convert.h"
#include "runtime/stream.h"

const char* const kVersionText = "moritanaka " MORITANAKA_VERSION;

namespace {

constexpr std::string_view kProgram = "moritanaka";

// Every option: its name, the form of its value, what it means and what
// it accepts.
struct OptionSpec {
  const char* name;
  const char* form;
  const char* meaning;
  const char* accepts;
};

const std::string kMatrixAccepts =
    std::string("E,NU with E ") + kMatrixModulusRange + " and NU " + kPoissonRatioRange;
const std::string kReinforcementAccepts =
    std::string("E,NU with E ") + kReinforcementModulusRange + " and NU " + kPoissonRatioRange;
const std::string kAspectAccepts = std::string("a number ") + kAspectRatioRange;
const std::string kVfAccepts = std::string("a number ") + kVolumeFractionRange;
const std::string kFmaxAccepts = std::string("a number ") + kLargestVolumeFractionRange;
const std::string kOrientationAccepts = std::string("three or six numbers, ") + kOrientationRange;

const OptionSpec kMatrix{"--matrix", "E,NU", "the matrix: Young's modulus in GPa and Poisson ratio",
                         kMatrixAccepts.c_str()};
const OptionSpec kReinforcement{"--reinforcement", "E,NU",
                                "the reinforcement: Young's modulus in GPa and Poisson ratio",
                                kReinforcementAccepts.c_str()};
const OptionSpec kAspect{"--aspect", "S",
                         "aspect ratio of the spheroids, axis 3 the axis of symmetry: above 1 fibres, 1 spheres, "
                         "below 1 platelets",
                         kAspectAccepts.c_str()};
const OptionSpec kFmax{"--fmax", "F", "largest volume fraction of the sweep 0, F/N, ..., F", kFmaxAccepts.c_str()};
constexpr OptionSpec kSteps{"--steps", "N", "number of steps N of the sweep", "a whole number from 0 to 100"};
const OptionSpec kVf{"--vf", "F", "one volume fraction instead of a sweep", kVfAccepts.c_str()};
constexpr OptionSpec kMassFraction{"--mass-fraction", "W",
                                   "one reinforcement mass fraction instead of a volume fraction, with --densities",
                                   "a number from 0 to below 1"};
constexpr OptionSpec kDensities{"--densities", "RHO_M,RHO_F",
                                "densities of the matrix and of the reinforcement, for --mass-fraction (any one unit)",
                                "two numbers above 0, RHO_M,RHO_F"};
const OptionSpec kOrientation{"--orientation", "A11,A22,A33[,A23,A13,A12]",
                              "the fibres' second-order orientation tensor A: average the aligned stiffness over it; "
                              "results in the axes of A",
                              kOrientationAccepts.c_str()};
constexpr OptionSpec kClosure{"--closure", "CLOSURE",
                              "the closure that gives the fourth-order orientation tensor from A (default "
                              "orthotropic, the orthotropic fitted closure)",
                              "orthotropic, hybrid, quadratic or linear"};
constexpr OptionSpec kPrefix{"--prefix", "P", "write the seven result files P.Eax, P.Etr, ..., P.Gat, as the "
                             "questions do", "a file-name prefix of at most 255 characters"};
constexpr OptionSpec kFormat{"--format", "FORMAT",
                             "write the results to standard output as table, csv, json or abaqus (the "
                             "material cards of the finite-element solver); table unless --prefix is given",
                             "table, csv, json or abaqus"};
constexpr OptionSpec kUnits{"--units", "UNITS", "unit of the moduli on standard output and in the plot",
                            "GPa, MPa or Pa"};
constexpr OptionSpec kPlot{"--plot", "FILE", "draw the results against the volume fraction with gnuplot",
                           "a file name ending in .png or .svg"};

const OptionSpec* const kSpecs[] = {&kMatrix,       &kReinforcement, &kAspect,      &kFmax,    &kSteps,
                                    &kVf,           &kMassFraction,  &kDensities,   &kOrientation, &kClosure,
                                    &kPrefix,       &kFormat,        &kUnits,       &kPlot};
enum Index {
  kMatrixAt, kReinforcementAt, kAspectAt, kFmaxAt, kStepsAt, kVfAt, kMassFractionAt, kDensitiesAt, kOrientationAt,
  kClosureAt, kPrefixAt, kFormatAt, kUnitsAt, kPlotAt
};

constexpr std::pair<const char*, Format> kFormatNames[] = {
    {"table", Format::kTable}, {"csv", Format::kCsv}, {"json", Format::kJson}, {"abaqus", Format::kAbaqus}};
constexpr std::pair<const char*, Units> kUnitNames[] = {{"GPa", Units::kGPa}, {"MPa", Units::kMPa}, {"Pa", Units::kPa}};

// The value of a named choice; false for a name not among them.
template <class T, std::size_t n>
bool Choose(const std::string& name, const std::pair<const char*, T> (&choices)[n], T& chosen) {
  for (const auto& [text, value] : choices) {
    if (name == text) {
      chosen = value;
      return true;
    }
  }
  return false;
}

// One line that says what is wrong, then the hint.
ParseOutcome UsageError(const std::string& message) {
  const std::string text = std::string(kProgram) + ": " + message + "\nTry 'moritanaka --help' for more information.\n";
  rt::WriteAll(2, text.data(), text.size());
  return ParseOutcome::kUsageError;
}

ParseOutcome NotANumber(const OptionSpec& o, std::string_view text) {
  return UsageError(std::string(o.name) + ": '" + std::string(text) + "' is not a number of the extended range; expected " +
                    o.accepts);
}

ParseOutcome OutOfRange(const OptionSpec& o, std::string_view text) {
  return UsageError(std::string(o.name) + ": " + std::string(text) + " is out of range; expected " + o.accepts);
}

// The same conversion as a typed answer; a text longer than an answer can
// be is not one.
bool Real(std::string_view text, Extended& value) {
  return !text.empty() && text.size() <= kRealAnswerLimit && ParseReal(text, value);
}

// Numbers separated by commas, each as a typed answer: at most `most` of
// them are read; count tells how many there were.
bool Numbers(const OptionSpec& o, const std::string& text, int most, Extended* values, int& count,
             ParseOutcome& outcome) {
  count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part(text.data() + start, (comma == std::string::npos ? text.size() : comma) - start);
    if (count == most) return ++count, true;
    if (!Real(part, values[count])) {
      outcome = NotANumber(o, part);
      return false;
    }
    ++count;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// E,NU of a phase.
bool Phase(const OptionSpec& o, const std::string& text, bool zero_allowed, PhaseInput& phase, ParseOutcome& outcome) {
  Extended values[2];
  int count;
  if (!Numbers(o, text, 2, values, count, outcome)) return false;
  if (count != 2) {
    outcome = UsageError(std::string(o.name) + ": '" + text + "' is not two numbers; expected " + o.accepts);
    return false;
  }
  phase = {values[0], values[1]};
  const std::size_t comma = text.find(',');
  const std::string_view e(text.data(), comma), nu(text.data() + comma + 1, text.size() - comma - 1);
  if (!(zero_allowed ? ReinforcementModulusInRange(phase.E) : MatrixModulusInRange(phase.E))) {
    outcome = OutOfRange(o, e);
    return false;
  }
  if (!PoissonRatioInRange(phase.nu)) {
    outcome = OutOfRange(o, nu);
    return false;
  }
  return true;
}

// A as CheckOrientation takes it.
bool Orientation(const std::string& text, Options& options, ParseOutcome& outcome) {
  const OrientationCheck check = CheckOrientation(options.orientation);
  if (!check.trace_in_range) {
    outcome = UsageError("--orientation: '" + text + "' has the trace " + Shortest(check.trace) + "; expected " +
                         kOrientation.accepts);
    return false;
  }
  if (!check.semi_definite) {
    outcome = UsageError("--orientation: '" + text + "' is not positive semi-definite, its least eigenvalue is " +
                         Shortest(check.least_eigenvalue) + "; expected " +
                         kOrientation.accepts);
    return false;
  }
  options.A = check.A;
  options.axes = check.axes;
  return true;
}

}  // namespace

const char* UnitName(Units units) {
  for (const auto& [name, value] : kUnitNames) {
    if (value == units) return name;
  }
  return "Pa";
}

ParseOutcome ParseOptions(int argc, const char* const* argv, Options& options) {
  CLI::App app("Computes the elastic constants of a composite: an isotropic matrix holding aligned, identical "
               "spheroidal particles or short fibres, by the Mori-Tanaka estimate, with the Voigt and Reuss "
               "bounds beside it. Without options the program asks its seven questions instead.",
               std::string(kProgram));
  app.set_version_flag("--version", kVersionText, "Print the version and exit");
  app.footer(
      "Moduli are in GPa on the command line and in the seven result files. Axis 3 is the axis of the "
      "spheroids. Exit codes: 0 done, 2 a command line that is not accepted, 3, 4, 5 or the system's error "
      "number for a file that cannot be created, 101 for one that cannot be written, 200, 205 and 207 for a "
      "floating-point fault, 1 when gnuplot fails to draw the plot.");
  // Each option takes one value; a repeated one is counted, and refused
  // below.
  std::string values[std::size(kSpecs)];
  CLI::Option* added[std::size(kSpecs)];
  for (std::size_t k = 0; k < std::size(kSpecs); ++k) {
    const OptionSpec& o = *kSpecs[k];
    added[k] = app.add_option(o.name, values[k], std::string(o.meaning) + "; " + o.accepts)
                   ->type_name(o.form)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::string help = app.help();
    rt::WriteAll(1, help.data(), help.size());
    return ParseOutcome::kDone;
  } catch (const CLI::CallForVersion&) {
    const std::string version = std::string(kVersionText) + "\n";
    rt::WriteAll(1, version.data(), version.size());
    return ParseOutcome::kDone;
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app.remaining();
    const std::string first = extras.empty() ? std::string() : extras.front();
    return UsageError(first.rfind("-", 0) == 0 ? "unknown option '" + first + "'" : "unexpected argument '" + first + "'");
  } catch (const CLI::ParseError& e) {
    // A missing value: CLI11 names the option first.
    const std::string what = e.what();
    for (const OptionSpec* o : kSpecs) {
      if (what.rfind(std::string(o->name) + ":", 0) == 0) {
        return UsageError(std::string(o->name) + " needs a value: " + o->accepts);
      }
    }
    return UsageError(what);
  }

  // Each option at most once, with a value.
  const std::string* given[std::size(kSpecs)] = {};
  for (std::size_t k = 0; k < std::size(kSpecs); ++k) {
    if (added[k]->count() > 1) {
      return UsageError(std::string(kSpecs[k]->name) + " is given more than once; expected " + kSpecs[k]->accepts);
    }
    if (added[k]->count() == 1) given[k] = &values[k];
  }
  for (int k : {kMatrixAt, kReinforcementAt, kAspectAt}) {
    if (given[k] == nullptr) {
      return UsageError(std::string(kSpecs[k]->name) + " is required: " + kSpecs[k]->accepts);
    }
  }
  const bool sweep = given[kFmaxAt] != nullptr || given[kStepsAt] != nullptr;
  const bool by_mass = given[kMassFractionAt] != nullptr || given[kDensitiesAt] != nullptr;
  if (given[kVfAt] != nullptr && by_mass) {
    return UsageError("--vf cannot be combined with --mass-fraction: give the volume fraction or the mass fraction");
  }
  if ((given[kVfAt] != nullptr || by_mass) && sweep) {
    return UsageError(std::string(given[kVfAt] != nullptr ? "--vf" : "--mass-fraction") +
                      " cannot be combined with --fmax and --steps: give one fraction or a sweep");
  }
  if (given[kVfAt] == nullptr && !by_mass && !sweep) {
    return UsageError(
        "the volume fractions are required: --vf F, --mass-fraction W with --densities, or --fmax F with --steps N");
  }
  if (sweep && given[kFmaxAt] == nullptr) return UsageError(std::string("--steps needs --fmax: ") + kFmax.accepts);
  if (sweep && given[kStepsAt] == nullptr) return UsageError(std::string("--fmax needs --steps: ") + kSteps.accepts);
  if (by_mass && given[kDensitiesAt] == nullptr) {
    return UsageError(std::string("--mass-fraction needs --densities: ") + kDensities.accepts);
  }
  if (by_mass && given[kMassFractionAt] == nullptr) {
    return UsageError(std::string("--densities needs --mass-fraction: ") + kMassFraction.accepts);
  }
  if (given[kClosureAt] != nullptr && given[kOrientationAt] == nullptr) {
    return UsageError(std::string("--closure needs --orientation: ") + kOrientation.accepts);
  }
  if (given[kPrefixAt] != nullptr && given[kOrientationAt] != nullptr) {
    return UsageError("--prefix writes the aligned composite's seven files and cannot be combined with --orientation");
  }

  ParseOutcome outcome = ParseOutcome::kRun;
  if (!Phase(kMatrix, *given[kMatrixAt], false, options.matrix, outcome)) return outcome;
  if (!Phase(kReinforcement, *given[kReinforcementAt], true, options.reinforcement, outcome)) return outcome;
  const std::string& aspect = *given[kAspectAt];
  if (!Real(aspect, options.aspect)) return NotANumber(kAspect, aspect);
  if (!AspectRatioInRange(options.aspect)) return OutOfRange(kAspect, aspect);

  options.sweep = sweep;
  options.by_mass = by_mass;
  if (sweep) {
    const std::string& fmax = *given[kFmaxAt];
    if (!Real(fmax, options.fmax)) return NotANumber(kFmax, fmax);
    if (!LargestVolumeFractionInRange(options.fmax)) return OutOfRange(kFmax, fmax);
    const std::string& steps = *given[kStepsAt];
    std::int32_t n;
    if (steps.empty() || steps.size() > kIntegerAnswerLimit || !ParseInteger(steps, n)) {
      return UsageError("--steps: '" + steps + "' is not a whole number; expected " + kSteps.accepts);
    }
    if (n < 0 || n > 100) return OutOfRange(kSteps, steps);
    options.steps = static_cast<std::int16_t>(n);
  } else if (by_mass) {
    const std::string& w = *given[kMassFractionAt];
    if (!Real(w, options.mass_fraction)) return NotANumber(kMassFraction, w);
    if (!(options.mass_fraction >= 0.0L && options.mass_fraction < 1.0L)) return OutOfRange(kMassFraction, w);
    int count;
    if (!Numbers(kDensities, *given[kDensitiesAt], 2, options.densities, count, outcome)) return outcome;
    if (count != 2) {
      return UsageError("--densities: '" + *given[kDensitiesAt] + "' is not two numbers; expected " + kDensities.accepts);
    }
    for (Extended rho : options.densities) {
      if (!(rho > 0.0L)) return OutOfRange(kDensities, *given[kDensitiesAt]);
    }
    options.vf = VolumeFractionOfMass(options.mass_fraction, options.densities[0], options.densities[1]);
    if (!VolumeFractionInRange(options.vf)) return OutOfRange(kMassFraction, w);
  } else {
    const std::string& vf = *given[kVfAt];
    if (!Real(vf, options.vf)) return NotANumber(kVf, vf);
    if (!VolumeFractionInRange(options.vf)) return OutOfRange(kVf, vf);
  }

  options.oriented = given[kOrientationAt] != nullptr;
  options.closure = Closure::kOrthotropic;
  if (options.oriented) {
    const std::string& text = *given[kOrientationAt];
    int count;
    Extended c[7] = {};
    if (!Numbers(kOrientation, text, 6, c, count, outcome)) return outcome;
    if (count != 3 && count != 6) {
      return UsageError("--orientation: '" + text + "' is not three or six numbers; expected " + kOrientation.accepts);
    }
    for (int k = 0; k < 6; ++k) options.orientation[k] = c[k];
    if (!Orientation(text, options, outcome)) return outcome;
    if (given[kClosureAt] != nullptr && !ClosureOfName(*given[kClosureAt], options.closure)) {
      return UsageError("--closure: '" + *given[kClosureAt] + "' is not a closure; expected " + kClosure.accepts);
    }
  }

  options.files = given[kPrefixAt] != nullptr;
  if (options.files) {
    options.prefix = *given[kPrefixAt];
    if (options.prefix.size() > 255) return UsageError(std::string("--prefix is too long; expected ") + kPrefix.accepts);
  }

  options.format = options.files ? Format::kNone : Format::kTable;
  if (given[kFormatAt] != nullptr && !Choose(*given[kFormatAt], kFormatNames, options.format)) {
    return UsageError("--format: '" + *given[kFormatAt] + "' is not a format; expected " + kFormat.accepts);
  }
  options.units = Units::kGPa;
  if (given[kUnitsAt] != nullptr && !Choose(*given[kUnitsAt], kUnitNames, options.units)) {
    return UsageError("--units: '" + *given[kUnitsAt] + "' is not a unit; expected " + kUnits.accepts);
  }

  if (given[kPlotAt] != nullptr) {
    options.plot = *given[kPlotAt];
    auto ends_with = [&](std::string_view end) {
      if (options.plot.size() <= end.size()) return false;
      for (std::size_t k = 0; k < end.size(); ++k) {
        const char c = options.plot[options.plot.size() - end.size() + k];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[k]) return false;
      }
      return true;
    };
    if (!ends_with(".png") && !ends_with(".svg")) {
      return UsageError("--plot: '" + options.plot + "' is not a PNG or SVG file name; expected " + kPlot.accepts);
    }
  }
  return ParseOutcome::kRun;
}
