#include "cli/field.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/cards.h"
#include "cli/json.h"
#include "cli/results.h"
#include "model/composite.h"
#include "model/field.h"
#include "model/ranges.h"
#include "model/units.h"
#include "output/shortest.h"
#include "runtime/console.h"
#include "runtime/convert.h"
#include "runtime/stream.h"
#include "runtime/x87.h"
#include "runtime/xmath.h"

namespace {

// What is wrong with the table, with its line and column.
struct BadTable {
  std::string message;
};

// A line may be long (many columns), not endless.
constexpr std::size_t kLongestLine = 1 << 20;

// The lines of the table, read in large chunks; a line ends with \n or
// \r\n, and the last may have no end.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd), buffer_(1 << 20) {}

  bool Next(std::string_view& line) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const void* end = std::memchr(begin, '\n', end_ - start_);
      if (end != nullptr || (eof_ && start_ < end_)) {
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - begin)
                                                  : end_ - start_;
        line = std::string_view(begin, length);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start_ += length + (end != nullptr ? 1 : 0);
        consumed_ += length + (end != nullptr ? 1 : 0);
        ++number_;
        return true;
      }
      if (eof_) return false;
      std::memmove(buffer_.data(), begin, end_ - start_);
      end_ -= start_;
      start_ = 0;
      if (end_ > kLongestLine) throw BadTable{"line " + Shortest(number_ + 1) + " is longer than 1 MiB"};
      if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
      const ssize_t n = rt::Retrying([&] { return read(fd_, buffer_.data() + end_, buffer_.size() - end_); });
      if (n < 0) throw BadTable{std::string("cannot read the orientation field: ") + std::strerror(errno)};
      if (n == 0) eof_ = true;
      end_ += static_cast<std::size_t>(n > 0 ? n : 0);
    }
  }

  std::uint64_t number() const { return number_; }
  std::uint64_t consumed() const { return consumed_; }

 private:
  int fd_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;
  bool eof_ = false;
  std::uint64_t number_ = 0, consumed_ = 0;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The cells of a line, split at its commas, trimmed of blanks.
void Split(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  for (;;) {
    const std::size_t comma = line.find(',');
    cells.push_back(Trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return;
    line.remove_prefix(comma + 1);
  }
}

bool Skipped(std::string_view line) {
  const std::string_view t = Trimmed(line);
  return t.empty() || t.front() == '#';
}

constexpr const char* kComponents[6] = {"A11", "A22", "A33", "A23", "A13", "A12"};

// Where the columns are: the element's label, A's components, the
// fraction (-1: none).
struct Layout {
  std::size_t count = 0;
  int element = -1;
  int A[6] = {-1, -1, -1, -1, -1, -1};
  int vf = -1;
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const char x = a[k] >= 'A' && a[k] <= 'Z' ? static_cast<char>(a[k] - 'A' + 'a') : a[k];
    const char y = b[k] >= 'A' && b[k] <= 'Z' ? static_cast<char>(b[k] - 'A' + 'a') : b[k];
    if (x != y) return false;
  }
  return true;
}

// The header: element, A11 ... A12 in any order, vf if it is there; other
// columns (coordinates, say) are passed over. Names may be quoted.
Layout ReadHeader(std::string_view line, std::uint64_t number, bool vf_given) {
  std::vector<std::string_view> cells;
  Split(line, cells);
  Layout layout;
  layout.count = cells.size();
  const std::string where = "line " + Shortest(number) + " (the header): ";
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::string_view name = cells[k];
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    int* column = nullptr;
    if (SameName(name, "element")) column = &layout.element;
    if (SameName(name, "vf")) column = &layout.vf;
    for (int c = 0; c < 6; ++c) {
      if (SameName(name, kComponents[c])) column = &layout.A[c];
    }
    if (column == nullptr) continue;
    if (*column >= 0) throw BadTable{where + "the column " + Shown(name) + " is named twice"};
    *column = static_cast<int>(k);
  }
  std::string missing = layout.element < 0 ? "element" : "";
  for (int c = 0; c < 6; ++c) {
    if (layout.A[c] < 0) missing += (missing.empty() ? "" : ", ") + std::string(kComponents[c]);
  }
  if (!missing.empty()) {
    throw BadTable{where + "no column " + missing +
                   "; expected the columns element, A11, A22, A33, A23, A13, A12 in any order, and optionally vf"};
  }
  if (layout.vf < 0 && !vf_given) {
    throw BadTable{where + "no column vf, and no --vf or --mass-fraction: the elements need a volume fraction"};
  }
  return layout;
}

// One element as its line gives it.
struct Element {
  std::int32_t label;
  std::uint64_t line;
  Extended vf;
  OrientationCheck check;
};

std::string At(std::uint64_t line, std::string_view column) {
  return "line " + Shortest(line) + ", column " + std::string(column) + ": ";
}

Element ReadElement(const Layout& layout, const std::vector<std::string_view>& cells, std::uint64_t line,
                    const Options& o) {
  if (cells.size() != layout.count) {
    throw BadTable{"line " + Shortest(line) + ": " + Shortest(cells.size()) + " columns where the header has " +
                   Shortest(layout.count)};
  }
  Element e{};
  e.line = line;
  const std::string_view label = cells[static_cast<std::size_t>(layout.element)];
  if (label.empty() || label.size() > kIntegerAnswerLimit || !ParseInteger(label, e.label) || e.label <= 0 ||
      label.front() == '+') {
    throw BadTable{At(line, "element") + "'" + Shown(label) + "' is not an element label; expected a positive integer"};
  }
  Extended c[6];
  for (int k = 0; k < 6; ++k) {
    const std::string_view cell = cells[static_cast<std::size_t>(layout.A[k])];
    if (cell.empty() || cell.size() > kRealAnswerLimit || !ParseReal(cell, c[k])) {
      throw BadTable{At(line, kComponents[k]) + "'" + Shown(cell) + "' is not a number"};
    }
  }
  e.vf = o.vf;
  if (layout.vf >= 0 && !cells[static_cast<std::size_t>(layout.vf)].empty()) {
    const std::string_view cell = cells[static_cast<std::size_t>(layout.vf)];
    if (cell.size() > kRealAnswerLimit || !ParseReal(cell, e.vf)) {
      throw BadTable{At(line, "vf") + "'" + Shown(cell) + "' is not a number"};
    }
    if (!VolumeFractionInRange(e.vf)) {
      throw BadTable{At(line, "vf") + Shown(cell) + " is out of range; expected " + kVolumeFractionRange};
    }
  } else if (!o.vf_given) {
    throw BadTable{At(line, "vf") + "empty, and no --vf or --mass-fraction gives the fraction"};
  }
  // A trace may overflow: the check of components that large runs with
  // the faults masked (the quiet state costs two loads of the
  // environment, which a million elements feel).
  bool overflow = false;
  if (!(xm::Abs(c[0]) < 1e4000L && xm::Abs(c[1]) < 1e4000L && xm::Abs(c[2]) < 1e4000L && xm::Abs(c[3]) < 1e4000L &&
        xm::Abs(c[4]) < 1e4000L && xm::Abs(c[5]) < 1e4000L)) {
    const rt::QuietFloatingPoint quiet;
    e.check = CheckOrientation(c);
    overflow = quiet.Fault() != 0;
  } else {
    e.check = CheckOrientation(c);
  }
  if (overflow || !e.check.trace_in_range) {
    throw BadTable{At(line, "A11-A33") + "the trace is " + Shortest(e.check.trace, Form::kExtended) + "; expected " +
                   kOrientationRange};
  }
  if (!e.check.semi_definite) {
    throw BadTable{At(line, "A11-A12") + "A is not positive semi-definite, its least principal value is " +
                   Shortest(e.check.least_eigenvalue, Form::kExtended) + "; expected " + kOrientationRange};
  }
  return e;
}

// The aligned composite at each distinct fraction of the part, computed
// once and held against its shadow.
class Fractions {
 public:
  Fractions(const CompositeInput& in, AccuracyMeter& meter) : in_(in), meter_(meter) { PrepareComposite(in_, c_); }

  const FractionResults& At(Extended vf) {
    auto found = at_.find(vf);
    if (found != at_.end()) return *found->second;
    auto r = std::make_unique<FractionResults>();
    ComputeFraction(in_, c_, vf, false, *r);
    MeasureAccuracy(in_, c_, &vf, r.get(), 1, {true, true, false, false}, meter_);
    return *at_.emplace(vf, std::move(r)).first->second;
  }

 private:
  const CompositeInput& in_;
  AccuracyMeter& meter_;
  Composite c_;
  std::map<Extended, std::unique_ptr<FractionResults>> at_;
};

// A bar on standard error while a large field is read, when it is a
// terminal: from a second on, four times a second.
class Progress {
 public:
  explicit Progress(int fd) : shown_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
  }

  void Update(std::uint64_t elements, std::uint64_t bytes) {
    if (!shown_ || (elements & 4095) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    std::string line = "\rmoritanaka: " + Shortest(elements) + " elements";
    if (size_ > 0) {
      const int percent = static_cast<int>(100 * bytes / size_);
      line += " [" + std::string(static_cast<std::size_t>(percent / 5), '#') +
              std::string(static_cast<std::size_t>(20 - percent / 5), ' ') + "] " + Shortest(percent) + " %";
    }
    rt::Write(rt::ErrorOutput(), line);
    rt::Flush(rt::ErrorOutput());
    drawn_ = true;
  }

  void Done() {
    if (!drawn_) return;
    rt::Write(rt::ErrorOutput(), "\r\x1b[K");
    rt::Flush(rt::ErrorOutput());
  }

 private:
  bool shown_, drawn_ = false;
  std::chrono::steady_clock::time_point start_, last_{};
  std::uint64_t size_ = 0;
};

// A material of the part: the results of the first element of its group
// (its fraction, principal values and constants), and the labels of every
// element that shares it.
struct Material {
  Extended vf;
  Extended a[3];
  PrincipalResults results;
  Extended density;
  std::int32_t first;
  std::vector<std::int32_t> labels;
};

// The constants a grouping may change, as doubles side by side: a million
// elements compare with them, and a summary shows the largest change with
// two digits.
struct ChangeValues {
  double v[12];
};

// The constants a grouping may change, in the order of the cards.
constexpr const char* kChangeNames[12] = {"E1",  "E2",  "E3",  "nu12",   "nu13",   "nu23",
                                          "G12", "G13", "G23", "alpha1", "alpha2", "alpha3"};

ChangeValues ChangeValuesOf(const PrincipalResults& p, bool expansion) {
  const OrthotropicConstants& c = p.constants;
  const Extended values[12] = {c.E1,  c.E2,  c.E3,  c.nu12, c.nu13, c.nu23, c.G12, c.G13, c.G23,
                               expansion ? p.alpha(1) : 0, expansion ? p.alpha(2) : 0, expansion ? p.alpha(3) : 0};
  ChangeValues v;
  for (int k = 0; k < 12; ++k) v.v[k] = static_cast<double>(values[k]);
  return v;
}

// The largest change the grouping made: its part of the element's value
// (an expansion's of the largest phase coefficient), the constant and the
// element.
struct Change {
  double relative = 0;
  const char* name = nullptr;
  std::int32_t label = 0;
};

// The materials of the groups; keyed by the principal values and the
// fraction rounded to multiples of the step, or by the exact ones when
// the step is 0.
class Groups {
 public:
  Groups(Extended step, bool expansion, Extended expansion_scale)
      : step_(step), expansion_(expansion), scale_(static_cast<double>(expansion_scale)) {}

  // Whether the element makes a new material.
  bool Add(const Element& e, const PrincipalResults& own, Extended density) {
    const Extended(&a)[3] = e.check.axes.a;
    Key key{};
    if (step_ > 0) {
      key = {static_cast<std::uint64_t>(std::llround(a[0] / step_)), static_cast<std::uint64_t>(std::llround(a[1] / step_)),
             static_cast<std::uint64_t>(std::llround(e.vf / step_)), 0, 0};
    } else {
      // The bits of the four values: 64 of the significand, 16 of sign and
      // exponent each.
      const Extended values[4] = {a[0], a[1], a[2], e.vf};
      for (int k = 0; k < 4; ++k) {
        std::uint16_t top;
        std::memcpy(&key[static_cast<std::size_t>(k)], &values[k], 8);
        std::memcpy(&top, reinterpret_cast<const unsigned char*>(&values[k]) + 8, 2);
        key[4] |= static_cast<std::uint64_t>(top) << (16 * k);
      }
    }
    const auto [at, added] = index_.try_emplace(key, materials_.size());
    if (added) {
      materials_.push_back({e.vf, {a[0], a[1], a[2]}, own, density, e.label, {}});
      values_.push_back(ChangeValuesOf(own, expansion_));
    } else if (step_ > 0) {
      const ChangeValues mine = ChangeValuesOf(own, expansion_);
      const ChangeValues& theirs = values_[at->second];
      for (int k = 0; k < (expansion_ ? 12 : 9); ++k) {
        const double magnitude = k >= 9 ? std::max(std::fabs(mine.v[k]), scale_) : std::fabs(mine.v[k]);
        const double change = std::fabs(theirs.v[k] - mine.v[k]);
        if (change > change_.relative * magnitude) change_ = {change / magnitude, kChangeNames[k], e.label};
      }
    }
    materials_[at->second].labels.push_back(e.label);
    return added;
  }

  const std::vector<Material>& materials() const { return materials_; }
  const Change& change() const { return change_; }

 private:
  Extended step_;
  bool expansion_;
  double scale_;
  std::vector<ChangeValues> values_;  // of the materials
  using Key = std::array<std::uint64_t, 5>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = 1469598103934665603u;
      for (std::uint64_t w : k) h = (h ^ w) * 1099511628211u;
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<Key, std::size_t, KeyHash> index_;
  std::vector<Material> materials_;
  Change change_;
};

std::string FieldText(const Options& o) {
  return InputsText(o) + "; the orientation field " +
         (o.field_path == "-" ? std::string("on standard input") : "'" + Shown(o.field_path) + "'") + ", " +
         NameOfClosure(o.closure) + " closure";
}

// The writers of the forms: Add for every element as it is read (whether
// the element's own values are written), End when the table is whole and
// right.
class Writer {
 public:
  Writer(const Options& o, rt::OutputStream& out) : o_(o), out_(out) {}
  virtual ~Writer() = default;
  virtual bool Add(const Element& e, const FractionResults& r, const OrientedResults& own) = 0;
  virtual void End() = 0;

 protected:
  void Put(std::string_view text) { rt::Write(out_, text); }
  const Options& o_;
  rt::OutputStream& out_;
};

// The include file of the part's deck: the axes of every element by one
// distribution, then each material with its element set and its section.
class AbaqusWriter : public Writer {
 public:
  AbaqusWriter(const Options& o, rt::OutputStream& out, Extended expansion_scale)
      : Writer(o, out), groups_(o.group, o.expansion, expansion_scale) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08X", Hash(FieldText(o)));
    prefix_ = o.name.empty() ? "MT_" + std::string(hash) : o.name;
    std::string text = "** Mori-Tanaka estimate by " + std::string(kVersionText) + ": " + FieldText(o) + ".\n";
    text += "** Include this file after the part's elements (*INCLUDE, INPUT=<this file>). Each element's\n"
            "** material axes are the principal axes of its A, axis 1 that of its largest principal value, by the\n"
            "** distribution " + prefix_ + "_AXES and the orientation " + prefix_ + "_ORIENTATION; every\n"
            "** material has its element set and its solid section.\n";
    text += o.group > 0 ? "** Elements whose principal values and volume fraction round to the same multiples of " +
                              Shortest(o.group) + " share the material of the first of them.\n"
                        : std::string("** Every distinct tensor and fraction has its own material.\n");
    text += std::string("** Moduli in ") + UnitName(o.units) + (o.expansion ? ", expansion in 1/K" : "") +
            (o.densities_given ? ", density in the unit of --densities" : "") + ".\n";
    text += "*DISTRIBUTION, NAME=" + prefix_ + "_AXES\n, 1., 0., 0., 0., 1., 0.\n";
    Put(text);
  }

  // An element's own constants are written when it makes a material;
  // those of the others only measure the grouping's change.
  bool Add(const Element& e, const FractionResults& r, const OrientedResults& own) override {
    const Extended(&R)[3][3] = e.check.axes.R;
    const Extended points[6] = {R[0][0], R[1][0], R[2][0], R[0][1], R[1][1], R[2][1]};
    line_.clear();
    char label[16];
    line_.append(label, static_cast<std::size_t>(std::to_chars(label, label + sizeof label, e.label).ptr - label));
    line_ += ", ";
    AppendCardNumbers(line_, points, 6, 8);
    Put(line_);
    return groups_.Add(e, own.principal, r.density);
  }

  void End() override {
    std::string text = "*ORIENTATION, NAME=" + prefix_ + "_ORIENTATION\n" + prefix_ + "_AXES\n";
    std::size_t k = 0;
    for (const Material& m : groups_.materials()) {
      const std::string name = prefix_ + "_" + Shortest(++k);
      text += "*MATERIAL, NAME=" + name + "\n";
      text += "** " + Shortest(m.labels.size()) + (m.labels.size() == 1 ? " element" : " elements") +
              ", as element " + Shortest(m.first) + ": principal values " + Shortest(m.a[0]) + ", " +
              Shortest(m.a[1]) + ", " + Shortest(m.a[2]) + "; volume fraction " + Shortest(m.vf) + "\n";
      text += EngineeringCard(o_, m.results.constants);
      if (o_.expansion) text += ExpansionCard(m.results.alpha, kSameAxes, false);
      if (o_.densities_given) text += "*DENSITY\n" + CardNumber(m.density) + "\n";
      text += "*ELSET, ELSET=" + name + "_ELEMENTS\n";
      for (std::size_t i = 0; i < m.labels.size(); ++i) {
        text += Shortest(m.labels[i]) + (i + 1 == m.labels.size() || i % 16 == 15 ? "\n" : ", ");
      }
      text += "*SOLID SECTION, ELSET=" + name + "_ELEMENTS, MATERIAL=" + name + ", ORIENTATION=" + prefix_ +
              "_ORIENTATION\n";
      if (text.size() > (1 << 20)) {
        Put(text);
        text.clear();
      }
    }
    Put(text);
  }

  const Groups& groups() const { return groups_; }

 private:
  Groups groups_;
  std::string prefix_;
  std::string line_;
};

// The values of an element's row after its label: the fraction, the
// principal values and axes, the constants in the principal frame, the
// expansion and the density; each under its column's name.
struct Cell {
  std::string name;
  Extended value;
};

void RowOf(const Options& o, const Element& e, const FractionResults& r, const OrientedResults& own,
           std::vector<Cell>& row) {
  row.clear();
  row.push_back({"vf", e.vf});
  const PrincipalAxes& axes = e.check.axes;
  for (int k = 0; k < 3; ++k) row.push_back({"a" + Shortest(k + 1), axes.a[k]});
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) row.push_back({"e" + Shortest(k + 1) + "xyz"[i], axes.R[i][k]});
  }
  const OrthotropicConstants& c = own.principal.constants;
  const std::pair<const char*, Extended> moduli[] = {{"E1", c.E1},   {"E2", c.E2},   {"E3", c.E3},
                                                     {"G12", c.G12}, {"G13", c.G13}, {"G23", c.G23}};
  for (const auto& [name, value] : moduli) row.push_back({name, InUnits(value, o.units)});
  const std::pair<const char*, Extended> ratios[] = {{"nu12", c.nu12}, {"nu13", c.nu13}, {"nu21", c.nu21},
                                                     {"nu23", c.nu23}, {"nu31", c.nu31}, {"nu32", c.nu32}};
  for (const auto& [name, value] : ratios) row.push_back({name, value});
  if (o.expansion) {
    for (int k = 1; k <= 3; ++k) row.push_back({"alpha" + Shortest(k), own.principal.alpha(k)});
  }
  if (o.densities_given) row.push_back({"density", r.density});
}

// The CSV's column names carry their units.
std::string CsvName(const Options& o, const std::string& name) {
  if (name[0] == 'E' || name[0] == 'G') return name + "(" + UnitName(o.units) + ")";
  if (name.rfind("alpha", 0) == 0) return name + "(1/K)";
  return name;
}

class CsvWriter : public Writer {
 public:
  using Writer::Writer;

  bool Add(const Element& e, const FractionResults& r, const OrientedResults& own) override {
    RowOf(o_, e, r, own, row_);
    std::string text;
    if (!headed_) {
      text = "element";
      for (const Cell& c : row_) text += "," + CsvName(o_, c.name);
      text += "\n";
      headed_ = true;
    }
    text += Shortest(e.label);
    for (const Cell& c : row_) text += "," + Shortest(c.value);
    Put(text + "\n");
    return true;
  }

  void End() override {}

 private:
  bool headed_ = false;
  std::vector<Cell> row_;
};

// JSON as for one composite: the inputs and the units, then an object for
// each element, with its stiffness in the axes of A.
class JsonFieldWriter : public Writer {
 public:
  JsonFieldWriter(const Options& o, rt::OutputStream& out) : Writer(o, out), j_(text_) {
    j_.BeginObject();
    j_.Key("program");
    j_.String(kVersionText);
    j_.Key("model");
    j_.String("Mori-Tanaka estimate for spheroids, averaged over each element's orientation tensor A");
    j_.Key("inputs");
    j_.String(FieldText(o));
    j_.Key("units");
    j_.BeginObject();
    j_.Key("moduli");
    j_.String(UnitName(o.units));
    j_.Key("stiffness");
    j_.String(UnitName(o.units));
    if (o.expansion) {
      j_.Key("expansion");
      j_.String("1/K");
    }
    j_.EndObject();
    j_.Key("axes");
    j_.String("the constants in the principal frame of each element's A (principal_axes: its axes, as rows of "
              "their components in the axes of A; axis 1 that of the largest principal value); the stiffness in "
              "the axes of A, in contracted notation, order 11, 22, 33, 23, 13, 12, with engineering shear strains");
    j_.Key("elements");
    j_.BeginArray(false);
  }

  bool Add(const Element& e, const FractionResults& r, const OrientedResults& own) override {
    RowOf(o_, e, r, own, row_);
    j_.BeginObject();
    j_.Key("element");
    j_.Integer(e.label);
    j_.Key("vf");
    j_.Number(e.vf);
    j_.Key("principal_values");
    j_.BeginArray(true);
    for (int k = 0; k < 3; ++k) j_.Number(e.check.axes.a[k]);
    j_.EndArray();
    j_.Key("principal_axes");
    j_.BeginArray(false);
    for (int k = 0; k < 3; ++k) {
      j_.BeginArray(true);
      for (int i = 0; i < 3; ++i) j_.Number(e.check.axes.R[i][k]);
      j_.EndArray();
    }
    j_.EndArray();
    // After vf, a1..a3 and the nine components of the axes.
    for (std::size_t k = 13; k < row_.size(); ++k) {
      j_.Key(row_[k].name);
      j_.Number(row_[k].value);
    }
    j_.Key("stiffness");
    j_.BeginArray(false);
    for (int i = 1; i <= 6; ++i) {
      j_.BeginArray(true);
      for (int k = 1; k <= 6; ++k) j_.Number(InUnits(own.stiffness(i, k), o_.units));
      j_.EndArray();
    }
    j_.EndArray();
    j_.EndObject();
    if (text_.size() > (1 << 16)) {
      Put(text_);
      text_.clear();
    }
    return true;
  }

  void End() override {
    j_.EndArray();
    j_.EndObject();
    text_ += "\n";
    Put(text_);
  }

 private:
  std::string text_;
  JsonWriter j_;
  std::vector<Cell> row_;
};

}  // namespace

int RunField(const Options& o) {
  int fd = STDIN_FILENO;
  if (o.field_path != "-") {
    fd = rt::Retrying([&] { return open(o.field_path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
      ErrorLine("--orientation-field: cannot read '" + Shown(o.field_path) + "': " + std::strerror(errno));
      return 2;
    }
  }
  const CompositeInput in = InputOf(o);
  AccuracyMeter meter;
  Fractions fractions(in, meter);
  // Everything goes to a spool first: a bad line on the millionth element
  // leaves nothing written.
  static rt::OutputStream spool;
  rt::CreateSpool(spool);
  std::unique_ptr<Writer> writer;
  AbaqusWriter* abaqus = nullptr;
  if (o.format == Format::kAbaqus) {
    auto w = std::make_unique<AbaqusWriter>(o, spool, ExpansionScale(in));
    abaqus = w.get();
    writer = std::move(w);
  } else if (o.format == Format::kJson) {
    writer = std::make_unique<JsonFieldWriter>(o, spool);
  } else {
    writer = std::make_unique<CsvWriter>(o, spool);
  }
  // The stiffness in the axes of A is the JSON's alone.
  const bool global = o.format == Format::kJson;
  LineReader reader(fd);
  Progress progress(fd);
  std::vector<std::pair<std::int32_t, std::uint64_t>> labels;  // with their lines
  try {
    std::string_view line;
    Layout layout;
    bool headed = false;
    std::vector<std::string_view> cells;
    OrientedResults own;
    while (reader.Next(line)) {
      if (Skipped(line)) continue;
      if (!headed) {
        layout = ReadHeader(line, reader.number(), o.vf_given);
        headed = true;
        continue;
      }
      Split(line, cells);
      const Element e = ReadElement(layout, cells, reader.number(), o);
      const FractionResults& r = fractions.At(e.vf);
      const RotationOf<Extended> rotation = global ? RotationOfAxes(e.check.axes.R) : RotationOf<Extended>{};
      ComputeOriented(in, r, e.check.axes.a, global ? &rotation : nullptr, own);
      // What is written is held to the accuracy.
      if (writer->Add(e, r, own)) MeasureElement(in, r, e.check.axes, global ? &rotation : nullptr, own, e.label, meter);
      labels.push_back({e.label, e.line});
      progress.Update(labels.size(), reader.consumed());
    }
    progress.Done();
    if (!headed) throw BadTable{"the table is empty: expected a header, then a line for each element"};
    std::sort(labels.begin(), labels.end());
    for (std::size_t k = 1; k < labels.size(); ++k) {
      if (labels[k].first == labels[k - 1].first) {
        throw BadTable{At(std::max(labels[k].second, labels[k - 1].second), "element") + "the element " +
                       Shortest(labels[k].first) + " is given again (first on line " +
                       Shortest(std::min(labels[k].second, labels[k - 1].second)) + ")"};
      }
    }
  } catch (const BadTable& bad) {
    progress.Done();
    ErrorLine("--orientation-field: " + bad.message);
    return 2;
  }
  if (!meter.Holds()) {
    const AccuracyMeter::Worst& w = meter.WorstValue();
    std::string what = w.name;
    if (w.row != 0) what += "[" + Shortest(w.row) + "][" + Shortest(w.column) + "]";
    ErrorLine("these inputs are beyond what the model computes to 1e-9: the arithmetic moves " + what +
              (w.where > 0 ? " of element " + Shortest(w.where) : std::string(" of the aligned composite")) +
              " by " + Shortest(w.relative_error, Form::kDouble, 2) + " of its value (" + InputsText(o) + ")");
    return 2;
  }
  writer->End();
  rt::CopySpool(spool, rt::Console());
  rt::FlushConsole();
  if (abaqus != nullptr) {
    const Groups& g = abaqus->groups();
    std::string summary = Shortest(labels.size()) + " elements, " + Shortest(g.materials().size()) + " materials";
    if (g.change().name != nullptr) {
      summary += "; the grouping by " + Shortest(o.group) + " changed a constant by at most " +
                 Shortest(100 * g.change().relative, Form::kDouble, 2) + " % (" + g.change().name + " of element " +
                 Shortest(g.change().label) + ")";
    } else {
      summary += "; the grouping changed no constant";
    }
    ErrorLine(summary);
  }
  return 0;
}
