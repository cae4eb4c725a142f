#include "cli/formats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "output/results.h"
#include "output/shortest.h"
#include "runtime/console.h"

namespace {

void Put(std::string_view text) { rt::Write(rt::Console(), text); }

std::string Header(const Options& o, const Column& c) {
  if (c.modulus) return c.name + "(" + UnitName(o.units) + ")";
  return *c.unit != '\0' ? c.name + "(" + c.unit + ")" : c.name;
}

// An aligned table of six significant digits: the seven constants, which
// fit 100 columns, or the nine independent constants of the averaged
// stiffness; then the expansion, and with --bounds the bounds. The density
// is left to the CSV and the JSON.
void WriteTable(const Options& o, const CommandLineResults& r) {
  std::vector<Column> columns;
  const std::vector<std::string> nine = {"E1", "E2", "E3", "nu12", "nu13", "nu23", "G12", "G13", "G23"};
  for (const Column& c : Columns(o, r)) {
    const bool dependent = o.oriented && c.unit[0] == '\0' && std::find(nine.begin(), nine.end(), c.name) == nine.end();
    const bool bound = c.name.find('_') != std::string::npos && c.name.rfind("alpha", 0) != 0;
    if (dependent || c.name == "density" || (bound && !o.bounds)) continue;
    columns.push_back(c);
  }
  // The nine in the order of the cards, E, nu, G; the rest after them.
  auto rank = [&](const Column& c) { return std::find(nine.begin(), nine.end(), c.name) - nine.begin(); };
  if (o.oriented) {
    std::stable_sort(columns.begin(), columns.end(), [&](const Column& a, const Column& b) { return rank(a) < rank(b); });
  }
  std::vector<std::vector<std::string>> cells(1, {"vf"});
  for (const Column& c : columns) cells[0].push_back(Header(o, c));
  for (int i = 0; i < r.fractions.count; ++i) {
    std::vector<std::string> row{Shortest(r.fractions.vf[i], Form::kDouble, 6)};
    for (const Column& c : columns) row.push_back(Shortest(Value(c, i, o.units), Form::kDouble, 6));
    cells.push_back(row);
  }
  std::vector<std::size_t> width(cells[0].size());
  for (const auto& row : cells) {
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  }
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) line += std::string(width[k] - row[k].size() + (k == 0 ? 0 : 2), ' ') + row[k];
    Put(line + "\n");
  }
}

void WriteCsv(const Options& o, const CommandLineResults& r) {
  const std::vector<Column> columns = Columns(o, r);
  std::string text = "vf";
  for (const Column& c : columns) text += "," + Header(o, c);
  text += "\n";
  for (int i = 0; i < r.fractions.count; ++i) {
    text += Shortest(r.fractions.vf[i]);
    for (const Column& c : columns) text += "," + Shortest(Value(c, i, o.units));
    text += "\n";
  }
  Put(text);
}

// JSON written as it goes: two blanks of indentation a level, an array of
// numbers on one line, every number in the shortest form that reads back
// to its double (as in the CSV), and null for one beyond the double range.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject() { Open('{', false); }
  void EndObject() { Close('}'); }
  // An array of numbers stands on one line.
  void BeginArray(bool numbers) { Open('[', numbers); }
  void EndArray() { Close(']'); }
  void Key(std::string_view key) {
    Next();
    Quoted(key);
    out_ += ": ";
    keyed_ = true;
  }
  void Number(Extended x) {
    Next();
    char text[kShortestSize];
    const std::size_t n = ShortestText(x, text);
    // Beyond the double range the text is "inf" or "-inf".
    out_.append(text[n - 1] == 'f' ? std::string_view("null") : std::string_view(text, n));
  }
  void Integer(long n) {
    Next();
    out_ += Shortest(n);
  }
  void String(std::string_view s) {
    Next();
    Quoted(s);
  }

 private:
  struct Level {
    bool flat;
    bool empty;
  };

  void Indent(std::size_t depth) { out_.append(2 * depth, ' '); }

  // Before a value: after a key nothing; in a container, the separator.
  void Next() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.flat) {
      if (!level.empty) out_ += ", ";
    } else {
      out_ += level.empty ? "\n" : ",\n";
      Indent(levels_.size());
    }
    level.empty = false;
  }

  void Open(char bracket, bool flat) {
    Next();
    out_ += bracket;
    levels_.push_back({flat, true});
  }

  void Close(char bracket) {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.flat && !level.empty) {
      out_ += "\n";
      Indent(levels_.size());
    }
    out_ += bracket;
  }

  void Quoted(std::string_view s) {
    out_ += '"';
    for (const char c : s) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
        out_ += escape;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }

  std::string& out_;
  std::vector<Level> levels_;
  bool keyed_ = false;
};

void WriteRows(JsonWriter& j, const Matrix6& m, bool modulus, Units units) {
  j.BeginArray(false);
  for (int i = 1; i <= 6; ++i) {
    j.BeginArray(true);
    for (int k = 1; k <= 6; ++k) j.Number(modulus ? InUnits(m(i, k), units) : m(i, k));
    j.EndArray();
  }
  j.EndArray();
}

void WriteNumbers(JsonWriter& j, const char* key, std::initializer_list<Extended> numbers) {
  j.Key(key);
  j.BeginArray(true);
  for (Extended x : numbers) j.Number(x);
  j.EndArray();
}

void WritePhases(JsonWriter& j, const Options& o) {
  j.Key("matrix");
  j.BeginObject();
  j.Key("E");
  j.Number(o.matrix.E);
  j.Key("nu");
  j.Number(o.matrix.nu);
  j.EndObject();
  j.Key("reinforcement");
  j.BeginObject();
  const std::pair<const char*, Extended> isotropic[] = {{"E", o.reinforcement.E}, {"nu", o.reinforcement.nu}};
  const std::pair<const char*, Extended> transverse[] = {{"E_ax", o.fibre.E_ax},
                                                         {"E_tr", o.fibre.E_tr},
                                                         {"G_ax", o.fibre.G_ax},
                                                         {"nu_ax", o.fibre.nu_ax},
                                                         {"nu_tr", o.fibre.nu_tr}};
  for (const auto& [key, x] : o.transverse ? std::vector(std::begin(transverse), std::end(transverse))
                                           : std::vector(std::begin(isotropic), std::end(isotropic))) {
    j.Key(key);
    j.Number(x);
  }
  j.EndObject();
  if (o.expansion) {
    j.Key("matrix_cte");
    j.Number(o.alpha.matrix);
    WriteNumbers(j, "reinforcement_cte", {o.alpha.reinforcement_ax, o.alpha.reinforcement_tr});
  }
}

void WriteJson(const Options& o, const CommandLineResults& r) {
  std::string text;
  text.reserve(160000);
  JsonWriter j(text);
  j.BeginObject();
  j.Key("program");
  j.String(kVersionText);
  j.Key("model");
  j.String(o.oriented ? "Mori-Tanaka estimate for spheroids, averaged over the orientation tensor A"
                      : "Mori-Tanaka estimate for aligned spheroids, with the Voigt and Reuss bounds");
  j.Key("inputs");
  j.BeginObject();
  WritePhases(j, o);
  j.Key("aspect");
  j.Number(o.aspect);
  if (o.sweep) {
    j.Key("fmax");
    j.Number(o.fmax);
    j.Key("steps");
    j.Integer(o.steps);
  } else if (o.by_mass) {
    j.Key("mass_fraction");
    j.Number(o.mass_fraction);
  } else {
    j.Key("vf");
    j.Number(o.vf);
  }
  if (o.densities_given) WriteNumbers(j, "densities", {o.densities[0], o.densities[1]});
  if (o.oriented) {
    j.Key("orientation");
    j.BeginArray(true);
    for (Extended c : o.orientation) j.Number(c);
    j.EndArray();
    j.Key("closure");
    j.String(NameOfClosure(o.closure));
  }
  j.EndObject();
  j.Key("units");
  j.BeginObject();
  for (const char* key : {"inputs", "moduli", "stiffness"}) {
    j.Key(key);
    j.String(key[0] == 'i' ? "GPa" : UnitName(o.units));
  }
  if (o.expansion) {
    j.Key("expansion");
    j.String("1/K");
  }
  if (o.densities_given) {
    j.Key("density");
    j.String("the unit of the densities");
  }
  j.EndObject();
  j.Key("axes");
  j.String(std::string(o.oriented ? "the axes of A; the Eshelby tensor's axis 3 is the axis of a spheroid"
                                  : "axis 3 is the axis of the spheroids") +
           "; matrices in contracted notation, order 11, 22, 33, 23, 13, 12, with engineering shear strains");
  j.Key("eshelby");
  WriteRows(j, r.composite.S, false, o.units);
  j.Key("results");
  j.BeginArray(false);
  const std::vector<Column> columns = Columns(o, r);
  for (int i = 0; i < r.fractions.count; ++i) {
    j.BeginObject();
    j.Key("vf");
    j.Number(r.fractions.vf[i]);
    for (const Column& c : columns) {
      j.Key(c.name);
      j.Number(Value(c, i, o.units));
    }
    j.Key("stiffness");
    WriteRows(j, o.oriented ? r.at[i].oriented_stiffness : r.at[i].stiffness, true, o.units);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  text += "\n";
  Put(text);
}

// FNV-1a of a text, for names that differ when the material does.
std::uint32_t Hash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A name that Abaqus and CalculiX take: letters, digits and underscores.
std::string NameText(Extended x) {
  std::string name;
  for (const char c : Shortest(x)) name += c == '.' ? 'P' : c == '-' ? 'M' : c == 'e' ? 'E' : c == '+' ? '\0' : c;
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  return name;
}

void WriteAbaqus(const Options& o, const CommandLineResults& r) {
  const std::string phases = InputsText(o);
  std::string text = "** Mori-Tanaka estimate by " + std::string(kVersionText) + ": " + phases + "\n";
  std::string orientation;
  if (o.oriented) {
    for (Extended c : o.orientation) orientation += (orientation.empty() ? "" : ", ") + Shortest(c);
    text += "** Averaged over the orientation tensor A11, A22, A33, A23, A13, A12 = " + orientation + " with the " +
            NameOfClosure(o.closure) + " closure.\n";
    text += "** The material axes are the axes of A.\n";
  } else {
    text += "** Material axis 1 is the axis of the fibres (the program's axis 3); axes 2 and 3 are transverse.\n";
  }
  text += std::string("** Moduli in ") + UnitName(o.units) + (o.expansion ? ", expansion in 1/K" : "") +
          (o.densities_given ? ", density in the unit of --densities" : "") + ".\n";
  std::vector<std::string> used;
  for (int i = 0; i < r.fractions.count; ++i) {
    // E1, E2, E3, nu12, nu13, nu23, G12, G13, then G23.
    std::vector<Extended> v;
    if (o.oriented) {
      const OrthotropicConstants& c = r.at[i].oriented;
      v = {c.E1, c.E2, c.E3, c.nu12, c.nu13, c.nu23, c.G12, c.G13, c.G23};
    } else {
      const PropertyTables& t = r.tables;
      v = {t.Eax[i], t.Etr[i], t.Etr[i], t.nuaxtr[i], t.nuaxtr[i], t.nutrtr[i], t.Gaxtr[i], t.Gaxtr[i], t.Gtrtr[i]};
    }
    const bool modulus[9] = {true, true, true, false, false, false, true, true, true};
    std::string values;
    for (int k = 0; k < 9; ++k) {
      values += (k == 0 ? "" : k == 8 ? "\n" : ", ") + Shortest(modulus[k] ? InUnits(v[k], o.units) : v[k]);
    }
    // The user's name, numbered when there are several; else one made of
    // the volume fraction and a hash of the inputs and the constants, so
    // that two cards of different materials differ in name; numbered where
    // one would repeat within the run.
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08X", Hash(phases + orientation + NameOfClosure(o.closure) + values));
    std::string name = !o.name.empty() ? o.name + (r.fractions.count > 1 ? "_" + Shortest(i) : "")
                                       : "MT_VF_" + NameText(r.fractions.vf[i]) + "_" + hash;
    if (std::find(used.begin(), used.end(), name) != used.end()) name += "_" + Shortest(i);
    used.push_back(name);
    text += "*MATERIAL, NAME=" + name + "\n";
    text += "** volume fraction " + Shortest(r.fractions.vf[i]) + "\n";
    text += "*ELASTIC, TYPE=ENGINEERING CONSTANTS\n" + values + "\n";
    if (o.expansion) {
      // In the card's axes: aligned, its axis 1 is the fibres' axis.
      const Vector6& a = o.oriented ? r.at[i].oriented_alpha : r.at[i].alpha;
      const Extended along[3] = {o.oriented ? a(1) : a(3), o.oriented ? a(2) : a(1), o.oriented ? a(3) : a(2)};
      text += "*EXPANSION, TYPE=ORTHO\n" + Shortest(along[0]) + ", " + Shortest(along[1]) + ", " + Shortest(along[2]) + "\n";
    }
    if (o.densities_given) text += "*DENSITY\n" + Shortest(r.at[i].density) + "\n";
  }
  Put(text);
}

}  // namespace

void WriteFormat(const Options& options, const CommandLineResults& results) {
  switch (options.format) {
    case Format::kNone:
      return;
    case Format::kTable:
      WriteTable(options, results);
      break;
    case Format::kCsv:
      WriteCsv(options, results);
      break;
    case Format::kJson:
      WriteJson(options, results);
      break;
    case Format::kAbaqus:
      WriteAbaqus(options, results);
      break;
  }
  rt::FlushConsole();
}
