// The Python face of the library: moritanaka.aligned, moritanaka.oriented
// and moritanaka.eshelby, with numpy arrays for matrices and for a
// sequence of volume fractions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "moritanaka/moritanaka.h"
#include "runtime/convert.h"

namespace py = pybind11;

namespace {

using Phase = std::pair<double, double>;

// A float means the number its shortest text shows (0.2 is 0.2, as typed
// at the program), read by the program's reader into extended precision;
// so a call computes with the same bits as the program given that text.
// What the reader does not take (inf, nan) goes on as it is, to be refused.
long double ExtendedOf(double x) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, x);
  long double value;
  if (ParseReal(std::string_view(text, static_cast<std::size_t>(written.ptr - text)), value)) return value;
  return x;
}

moritanaka::Isotropic Isotropic(const Phase& p) { return {ExtendedOf(p.first), ExtendedOf(p.second)}; }

py::array_t<double> Array(const moritanaka::Matrix& m) {
  py::array_t<double> a({6, 6});
  auto v = a.mutable_unchecked<2>();
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) v(i, j) = static_cast<double>(m[i][j]);
  }
  return a;
}

// A volume fraction, or several: a number, or a sequence or array of them.
bool Several(const py::object& vf) { return !py::isinstance<py::float_>(vf) && !py::isinstance<py::int_>(vf); }

std::vector<double> Fractions(const py::object& vf) {
  if (!Several(vf)) return {vf.cast<double>()};
  const py::array_t<double, py::array::c_style | py::array::forcecast> a(vf);
  if (a.ndim() != 1) throw py::value_error("vf must be a number or a one-dimensional sequence of numbers");
  return std::vector<double>(a.data(), a.data() + a.size());
}

// The results of each volume fraction as one dict: floats for one, arrays
// for several; the stiffness a 6x6 array, or an n x 6 x 6 one.
template <class Result>
py::dict Collect(const py::object& vf, const std::vector<Result>& results,
                 const std::vector<std::pair<const char*, long double Result::*>>& fields) {
  py::dict d;
  const bool several = Several(vf);
  const py::ssize_t n = static_cast<py::ssize_t>(results.size());
  for (const auto& [name, field] : fields) {
    if (!several) {
      d[name] = static_cast<double>(results[0].*field);
      continue;
    }
    py::array_t<double> column(n);
    auto v = column.mutable_unchecked<1>();
    for (py::ssize_t k = 0; k < n; ++k) v(k) = static_cast<double>(results[static_cast<std::size_t>(k)].*field);
    d[name] = column;
  }
  if (!several) {
    d["stiffness"] = Array(results[0].stiffness);
  } else {
    py::array_t<double> stiffness({n, py::ssize_t{6}, py::ssize_t{6}});
    auto v = stiffness.mutable_unchecked<3>();
    for (py::ssize_t k = 0; k < n; ++k) {
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) v(k, i, j) = static_cast<double>(results[static_cast<std::size_t>(k)].stiffness[i][j]);
      }
    }
    d["stiffness"] = stiffness;
  }
  return d;
}

py::dict Aligned(const Phase& matrix, const Phase& reinforcement, double aspect, const py::object& vf) {
  std::vector<moritanaka::AlignedResult> results;
  for (double f : Fractions(vf)) {
    results.push_back(moritanaka::aligned(Isotropic(matrix), Isotropic(reinforcement), ExtendedOf(aspect), ExtendedOf(f)));
  }
  using R = moritanaka::AlignedResult;
  return Collect<R>(vf, results,
                    {{"vf", &R::vf}, {"Eax", &R::Eax}, {"Etr", &R::Etr}, {"nta", &R::nta}, {"nat", &R::nat},
                     {"ntt", &R::ntt}, {"Gtt", &R::Gtt}, {"Gat", &R::Gat}});
}

py::dict Oriented(const Phase& matrix, const Phase& reinforcement, double aspect, const py::object& vf,
                  const std::vector<double>& a, const std::string& closure) {
  std::array<long double, 6> A{};
  if (a.size() == 3 || a.size() == 6) {
    for (std::size_t k = 0; k < a.size(); ++k) A[k] = ExtendedOf(a[k]);
  } else {
    throw py::value_error("a must hold 3 values (a diagonal A11, A22, A33) or 6 (A11, A22, A33, A23, A13, A12), not " +
                          std::to_string(a.size()));
  }
  std::vector<moritanaka::OrientedResult> results;
  for (double f : Fractions(vf)) {
    results.push_back(
        moritanaka::oriented(Isotropic(matrix), Isotropic(reinforcement), ExtendedOf(aspect), ExtendedOf(f), A, closure));
  }
  using R = moritanaka::OrientedResult;
  return Collect<R>(vf, results,
                    {{"vf", &R::vf}, {"E1", &R::E1}, {"E2", &R::E2}, {"E3", &R::E3}, {"G12", &R::G12},
                     {"G13", &R::G13}, {"G23", &R::G23}, {"nu12", &R::nu12}, {"nu13", &R::nu13},
                     {"nu21", &R::nu21}, {"nu23", &R::nu23}, {"nu31", &R::nu31}, {"nu32", &R::nu32}});
}

}  // namespace

PYBIND11_MODULE(moritanaka, m) {
  m.doc() =
      "Elastic constants of a two-phase composite, an isotropic matrix holding identical spheroidal particles or "
      "short fibres, by the Mori-Tanaka mean-field estimate; aligned, or averaged over the fibres' orientation "
      "tensor. Moduli are in GPa. Each float given is read as the number its shortest text shows (0.2 as 0.2), "
      "the values are computed in 80-bit extended precision, as the program moritanaka computes them for the "
      "same numbers, and returned as the nearest floats.";
  m.def("aligned", &Aligned, py::arg("matrix"), py::arg("reinforcement"), py::arg("aspect"), py::arg("vf"),
        R"doc(The composite of aligned spheroids, axis 3 the axis of the spheroids.

matrix, reinforcement: (E, nu), Young's modulus in GPa and Poisson ratio;
    E above 0 for the matrix, 0 or above for the reinforcement (0: pores),
    nu above -1 and below 0.5.
aspect: the spheroids' aspect ratio, from 1e-2400 to 1e1600, and 1 or at
    least 1e-5 away from it (above 1 fibres, 1 spheres, below 1 platelets).
vf: the reinforcement volume fraction, from 0 to below 1; or a sequence or
    numpy array of them.

Returns a dict of vf, Eax and Etr (the axial and transverse Young's moduli,
GPa), nta (transverse load, axial strain), nat (axial load, transverse
strain) and ntt (transverse-transverse Poisson ratio), Gtt and Gat (the
transverse-transverse and axial-transverse shear moduli, GPa), as floats, and
stiffness, the composite's 6x6 stiffness in GPa (contracted notation, order
11, 22, 33, 23, 13, 12, engineering shear strains). With several volume
fractions each value is an array of that length and stiffness is n x 6 x 6.
A value out of its range raises ValueError naming it.)doc");
  m.def("oriented", &Oriented, py::arg("matrix"), py::arg("reinforcement"), py::arg("aspect"), py::arg("vf"),
        py::arg("a"), py::arg("closure") = "orthotropic",
        R"doc(The composite averaged over the fibres' second-order orientation tensor A
(Advani-Tucker), in the axes of A; the aligned composite's axis 3 is the
axis of a fibre.

matrix, reinforcement: (E, nu), Young's modulus in GPa and Poisson ratio;
    E above 0 for the matrix, 0 or above for the reinforcement, nu above -1
    and below 0.5.
aspect: the fibres' aspect ratio, from 1e-2400 to 1e1600, and 1 or at least
    1e-5 away from it.
vf: the reinforcement volume fraction, from 0 to below 1; or a sequence or
    numpy array of them.
a: 3 values A11, A22, A33 of a diagonal A, or 6 values A11, A22, A33, A23,
    A13, A12; symmetric, positive semi-definite, of trace 1 within 1e-6
    (a = (0, 0, 1) is the aligned composite, axis 3 the fibres).
closure: how the fourth-order tensor follows from A: "orthotropic" (the
    orthotropic fitted closure), "hybrid", "quadratic" or "linear".

Returns a dict of vf, E1, E2, E3, G12, G13, G23 (GPa), the Poisson ratios
nu12, nu13, nu21, nu23, nu31, nu32 (nu_ij = -(strain j)/(strain i) under a
load along i) and stiffness (6x6, GPa), arrays for several volume
fractions. A value out of its range raises ValueError naming it.)doc");
  m.def(
      "eshelby", [](double aspect, double nu) { return Array(moritanaka::eshelby(ExtendedOf(aspect), ExtendedOf(nu))); },
      py::arg("aspect"),
      py::arg("nu"),
      R"doc(The 6x6 Eshelby tensor of a spheroid of aspect ratio `aspect` whose axis is
axis 3 (aspect from 1e-2400 to 1e1600, and 1 or at least 1e-5 away from
it), in a matrix of Poisson ratio nu (above -1 and below 0.5), in
contracted notation (order 11, 22, 33, 23, 13, 12); its shear diagonal holds
twice the tensor components S2323, S3131 and S1212.)doc");
  m.attr("__version__") = MORITANAKA_VERSION;
}
