#include "cli/formats.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "output/results.h"
#include "output/shortest.h"
#include "runtime/console.h"
#include "runtime/x87.h"

namespace {

using Json = nlohmann::ordered_json;

void Put(const std::string& text) { rt::Write(text); }

void WriteTable(const Options& o, const CommandLineResults& r) {
  const std::vector<Column> columns = Columns(o, r);
  std::vector<std::string> header{"vf"};
  for (const Column& c : columns) header.push_back(c.modulus ? c.name + "(" + UnitName(o.units) + ")" : c.name);
  std::vector<std::vector<std::string>> rows;
  auto six_digits = [](Extended x) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", rt::NearestDouble(x));
    return std::string(text);
  };
  for (int i = 0; i < r.fractions.count; ++i) {
    std::vector<std::string> row{six_digits(r.fractions.vf[i])};
    for (const Column& c : columns) row.push_back(six_digits(Value(c, i, o.units)));
    rows.push_back(row);
  }
  std::vector<std::size_t> width(header.size());
  for (std::size_t k = 0; k < header.size(); ++k) {
    width[k] = header[k].size();
    for (const auto& row : rows) width[k] = std::max(width[k], row[k].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      text += std::string(width[k] - cells[k].size() + (k == 0 ? 0 : 2), ' ') + cells[k];
    }
    Put(text + "\n");
  };
  line(header);
  for (const auto& row : rows) line(row);
}

void WriteCsv(const Options& o, const CommandLineResults& r) {
  const std::vector<Column> columns = Columns(o, r);
  std::string header = "vf";
  for (const Column& c : columns) header += "," + c.name;
  Put(header + "\n");
  for (int i = 0; i < r.fractions.count; ++i) {
    std::string line = Shortest(r.fractions.vf[i]);
    for (const Column& c : columns) line += "," + Shortest(Value(c, i, o.units));
    Put(line + "\n");
  }
}

Json Number(Extended x) { return rt::NearestDouble(x); }

Json Rows(const Matrix6& m, bool modulus, Units units) {
  Json rows = Json::array();
  for (int i = 1; i <= 6; ++i) {
    Json row = Json::array();
    for (int j = 1; j <= 6; ++j) row.push_back(Number(modulus ? InUnits(m(i, j), units) : m(i, j)));
    rows.push_back(row);
  }
  return rows;
}

// JSON as the library holds it, with every number in the shortest form
// that reads back to its double (as in the CSV), and null for one beyond
// the double range. Arrays of numbers stand on one line.
void Serialize(const Json& j, int indent, std::string& out) {
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  if (j.is_object()) {
    out += "{\n";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      out += (first ? "" : ",\n") + inner + Json(it.key()).dump() + ": ";
      Serialize(it.value(), indent + 2, out);
      first = false;
    }
    out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
  } else if (j.is_array()) {
    bool flat = true;
    for (const Json& e : j) flat = flat && e.is_number();
    out += "[";
    bool first = true;
    for (const Json& e : j) {
      out += first ? (flat ? "" : "\n" + inner) : (flat ? ", " : ",\n" + inner);
      Serialize(e, indent + 2, out);
      first = false;
    }
    out += flat || j.empty() ? "]" : "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    out += std::isfinite(d) ? Shortest(d) : "null";
  } else {
    out += j.dump();
  }
}

void WriteJson(const Options& o, const CommandLineResults& r) {
  Json inputs;
  inputs["matrix"] = {{"E", Number(o.matrix.E)}, {"nu", Number(o.matrix.nu)}};
  inputs["reinforcement"] = {{"E", Number(o.reinforcement.E)}, {"nu", Number(o.reinforcement.nu)}};
  inputs["aspect"] = Number(o.aspect);
  if (o.sweep) {
    inputs["fmax"] = Number(o.fmax);
    inputs["steps"] = o.steps;
  } else if (o.by_mass) {
    inputs["mass_fraction"] = Number(o.mass_fraction);
    inputs["densities"] = {Number(o.densities[0]), Number(o.densities[1])};
  } else {
    inputs["vf"] = Number(o.vf);
  }
  if (o.oriented) {
    Json A = Json::array();
    for (Extended c : o.orientation) A.push_back(Number(c));
    inputs["orientation"] = A;
    inputs["closure"] = NameOfClosure(o.closure);
  }
  Json doc;
  doc["program"] = kVersionText;
  doc["model"] = o.oriented ? "Mori-Tanaka estimate for spheroids, averaged over the orientation tensor A"
                            : "Mori-Tanaka estimate for aligned spheroids, with the Voigt and Reuss bounds";
  doc["inputs"] = inputs;
  doc["units"] = {{"inputs", "GPa"}, {"moduli", UnitName(o.units)}, {"stiffness", UnitName(o.units)}};
  doc["axes"] = std::string(o.oriented ? "the axes of A; the Eshelby tensor's axis 3 is the axis of a spheroid"
                                         : "axis 3 is the axis of the spheroids") +
                "; matrices in contracted notation, order 11, 22, 33, 23, 13, 12, with engineering shear strains";
  doc["eshelby"] = Rows(r.composite.S, false, o.units);
  Json results = Json::array();
  const std::vector<Column> columns = Columns(o, r);
  for (int i = 0; i < r.fractions.count; ++i) {
    Json entry;
    entry["vf"] = Number(r.fractions.vf[i]);
    for (const Column& c : columns) entry[c.name] = Number(Value(c, i, o.units));
    entry["stiffness"] = Rows(o.oriented ? r.at[i].oriented_stiffness : r.at[i].stiffness, true, o.units);
    results.push_back(entry);
  }
  doc["results"] = results;
  std::string text;
  Serialize(doc, 0, text);
  Put(text + "\n");
}

// A name that Abaqus takes: letters, digits and underscores.
std::string MaterialName(Extended vf) {
  std::string name = "MT_VF_";
  for (char c : Shortest(vf)) {
    if (c == '.') {
      name += 'P';
    } else if (c == '-') {
      name += 'M';
    } else if (c == 'e') {
      name += 'E';
    } else if (c != '+') {
      name += c;
    }
  }
  return name;
}

void WriteAbaqus(const Options& o, const CommandLineResults& r) {
  Put("** Mori-Tanaka estimate by " + std::string(kVersionText) + ": matrix E = " + Shortest(o.matrix.E) +
      " GPa, nu = " + Shortest(o.matrix.nu) + "; reinforcement E = " + Shortest(o.reinforcement.E) +
      " GPa, nu = " + Shortest(o.reinforcement.nu) + "; aspect ratio " + Shortest(o.aspect) + "\n");
  if (o.oriented) {
    std::string A;
    for (Extended c : o.orientation) A += (A.empty() ? "" : ", ") + Shortest(c);
    Put("** Averaged over the orientation tensor A11, A22, A33, A23, A13, A12 = " + A + " with the " +
        NameOfClosure(o.closure) + " closure.\n");
    Put("** The material axes are the axes of A.\n");
  } else {
    Put("** Material axis 1 is the axis of the fibres (the program's axis 3); axes 2 and 3 are transverse.\n");
  }
  Put(std::string("** Moduli in ") + UnitName(o.units) + ".\n");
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
    std::string text[9];
    for (int k = 0; k < 9; ++k) text[k] = Shortest(modulus[k] ? InUnits(v[k], o.units) : v[k]);
    Put("*MATERIAL, NAME=" + MaterialName(r.fractions.vf[i]) + "\n");
    Put("** volume fraction " + Shortest(r.fractions.vf[i]) + "\n");
    Put("*ELASTIC, TYPE=ENGINEERING CONSTANTS\n");
    std::string line = text[0];
    for (int k = 1; k < 8; ++k) line += ", " + text[k];
    Put(line + "\n" + text[8] + "\n");
  }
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
