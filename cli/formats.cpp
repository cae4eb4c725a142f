#include "cli/formats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/results.h"
#include "output/shortest.h"
#include "runtime/console.h"

namespace {

void Put(std::string_view text) { rt::Write(rt::Console(), text); }

std::string Header(const Options& o, const Column& c) {
  return c.modulus ? c.name + "(" + UnitName(o.units) + ")" : c.name;
}

// An aligned table of six significant digits that fits 100 columns: the
// seven constants (with --bounds their bounds too), or the nine
// independent constants of the averaged stiffness.
void WriteTable(const Options& o, const CommandLineResults& r) {
  std::vector<Column> columns = Columns(o, r);
  if (o.oriented) {
    const std::vector<std::string> nine = {"E1", "E2", "E3", "nu12", "nu13", "nu23", "G12", "G13", "G23"};
    std::vector<Column> shown;
    for (const std::string& name : nine) {
      shown.push_back(*std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; }));
    }
    columns = shown;
  } else if (!o.bounds) {
    columns.resize(7);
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

void WritePhase(JsonWriter& j, const char* name, const PhaseInput& phase) {
  j.Key(name);
  j.BeginObject();
  j.Key("E");
  j.Number(phase.E);
  j.Key("nu");
  j.Number(phase.nu);
  j.EndObject();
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
  WritePhase(j, "matrix", o.matrix);
  WritePhase(j, "reinforcement", o.reinforcement);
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
    j.Key("densities");
    j.BeginArray(true);
    j.Number(o.densities[0]);
    j.Number(o.densities[1]);
    j.EndArray();
  } else {
    j.Key("vf");
    j.Number(o.vf);
  }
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
  const std::string phases = "matrix E = " + Shortest(o.matrix.E) + " GPa, nu = " + Shortest(o.matrix.nu) +
                             "; reinforcement E = " + Shortest(o.reinforcement.E) +
                             " GPa, nu = " + Shortest(o.reinforcement.nu) + "; aspect ratio " + Shortest(o.aspect);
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
  text += std::string("** Moduli in ") + UnitName(o.units) + ".\n";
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
