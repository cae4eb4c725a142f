#include "cli/formats.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "output/results.h"
#include "output/shortest.h"
#include "runtime/console.h"
#include "runtime/x87.h"

namespace {

using Json = nlohmann::ordered_json;

std::string Shortest(Extended x) {
  char text[kShortestSize];
  return std::string(text, ShortestText(x, text));
}

// A column of the output: a constant of the estimate or of a bound.
struct Column {
  std::string name;
  const PropertyTables* tables;
  const ResultColumn* result;
};

std::vector<Column> Columns(const CommandLineResults& r) {
  std::vector<Column> columns;
  for (const ResultColumn& c : kResultColumns) columns.push_back({c.name, &r.estimate, &c});
  for (const ResultColumn& c : kResultColumns) {
    columns.push_back({std::string(c.name) + "_voigt", &r.voigt, &c});
    columns.push_back({std::string(c.name) + "_reuss", &r.reuss, &c});
  }
  return columns;
}

Extended Value(const Column& c, int i, Units units) {
  const Extended v = (c.tables->*c.result->table)[i];
  return c.result->modulus ? InUnits(v, units) : v;
}

void Put(const std::string& text) { rt::Write(text); }

void WriteTable(const Options& o, const CommandLineResults& r) {
  const std::vector<Column> columns = Columns(r);
  std::vector<std::string> header{"vf"};
  for (const Column& c : columns) header.push_back(c.result->modulus ? c.name + "(" + UnitName(o.units) + ")" : c.name);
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
  const std::vector<Column> columns = Columns(r);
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
  } else {
    inputs["vf"] = Number(o.vf);
  }
  Json doc;
  doc["program"] = kVersionText;
  doc["model"] = "Mori-Tanaka estimate for aligned spheroids, with the Voigt and Reuss bounds";
  doc["inputs"] = inputs;
  doc["units"] = {{"inputs", "GPa"}, {"moduli", UnitName(o.units)}, {"stiffness", UnitName(o.units)}};
  doc["axes"] =
      "axis 3 is the axis of the spheroids; matrices in contracted notation, order 11, 22, 33, 23, 13, 12, "
      "with engineering shear strains";
  doc["eshelby"] = Rows(r.S, false, o.units);
  Json results = Json::array();
  const std::vector<Column> columns = Columns(r);
  for (int i = 0; i < r.fractions.count; ++i) {
    Json entry;
    entry["vf"] = Number(r.fractions.vf[i]);
    for (const Column& c : columns) entry[c.name] = Number(Value(c, i, o.units));
    entry["stiffness"] = Rows(r.stiffness[i], true, o.units);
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
  const auto at = [&](PropertyTable PropertyTables::*table, int i, bool modulus) {
    const Extended v = (r.estimate.*table)[i];
    return Shortest(modulus ? InUnits(v, o.units) : v);
  };
  Put("** Mori-Tanaka estimate by " + std::string(kVersionText) + ": matrix E = " + Shortest(o.matrix.E) +
      " GPa, nu = " + Shortest(o.matrix.nu) + "; reinforcement E = " + Shortest(o.reinforcement.E) +
      " GPa, nu = " + Shortest(o.reinforcement.nu) + "; aspect ratio " + Shortest(o.aspect) + "\n");
  Put("** Material axis 1 is the axis of the fibres (the program's axis 3); axes 2 and 3 are transverse.\n");
  Put(std::string("** Moduli in ") + UnitName(o.units) + ".\n");
  for (int i = 0; i < r.fractions.count; ++i) {
    Put("*MATERIAL, NAME=" + MaterialName(r.fractions.vf[i]) + "\n");
    Put("** volume fraction " + Shortest(r.fractions.vf[i]) + "\n");
    Put("*ELASTIC, TYPE=ENGINEERING CONSTANTS\n");
    const std::string E1 = at(&PropertyTables::Eax, i, true), E2 = at(&PropertyTables::Etr, i, true);
    const std::string nu12 = at(&PropertyTables::nuaxtr, i, false), nu23 = at(&PropertyTables::nutrtr, i, false);
    const std::string G12 = at(&PropertyTables::Gaxtr, i, true), G23 = at(&PropertyTables::Gtrtr, i, true);
    Put(E1 + ", " + E2 + ", " + E2 + ", " + nu12 + ", " + nu12 + ", " + nu23 + ", " + G12 + ", " + G12 + "\n");
    Put(G23 + "\n");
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
