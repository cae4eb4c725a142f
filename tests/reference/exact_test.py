"""Checks of the exact model against closed forms, limits, identities and
values published by independent codes, so that it can serve as the
program's reference."""

import itertools
import json
import os
import subprocess
import sys

import pytest
from mpmath import mp, mpf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact  # noqa: E402

EXACT = mpf(10) ** -50  # agreement of two exact paths: rounding at 60 digits only


def close(x, y, rel=EXACT, absolute=0):
    return abs(x - y) <= rel * max(abs(x), abs(y)) + absolute


def matrices_close(X, Y, rel=EXACT):
    scale = max(abs(Y[i, j]) for i in range(Y.rows) for j in range(Y.cols))
    return all(abs(X[i, j] - Y[i, j]) <= rel * scale for i in range(X.rows) for j in range(X.cols))


def bulk_shear(E, nu):
    E, nu = mpf(E), mpf(nu)
    return E / (3 * (1 - 2 * nu)), E / (2 * (1 + nu))


def run(**case):
    return exact.composite({k: (v if not isinstance(v, float) else repr(v)) for k, v in case.items()})


# --- Eshelby tensor ---------------------------------------------------------------

@pytest.mark.parametrize("nu", ["-0.5", "0", "0.2", "0.33", "0.49"])
def test_sphere_has_the_closed_form(nu):
    S, v = exact.eshelby(1, exact.real(nu)), exact.real(nu)
    for i in range(3):
        for j in range(3):
            want = (7 - 5 * v) / (15 * (1 - v)) if i == j else (5 * v - 1) / (15 * (1 - v))
            assert close(S[i, j], want, absolute=EXACT)
        assert close(S[i + 3, i + 3], 2 * (4 - 5 * v) / (15 * (1 - v)))
    for I, J in itertools.product(range(6), repeat=2):
        if (I >= 3 or J >= 3) and I != J:
            assert S[I, J] == 0


@pytest.mark.parametrize("s", ["1e-300", "1e-8", "0.25", "1", "3", "1e8", "1e300"])
def test_spheroid_is_transversely_isotropic(s):
    S = exact.eshelby(exact.real(s), mpf("0.3"))
    assert S[0, 0] == S[1, 1] and S[0, 1] == S[1, 0] and S[0, 2] == S[1, 2] and S[2, 0] == S[2, 1]
    assert S[3, 3] == S[4, 4]
    # 2 S1212 = S1111 - S1122, the shear carried twice on the diagonal.
    assert close(S[5, 5], S[0, 0] - S[0, 1], rel=mpf(10) ** -45)


@pytest.mark.parametrize("t", ["1e-25", "-1e-25", "1e-12", "-1e-12"])
def test_near_sphere_joins_the_sphere(t):
    # S is smooth in s: within O(t) of the sphere, which the raw formulas at
    # a fixed 60 digits miss by many orders at |t| = 1e-25.
    t = exact.real(t)
    near, sphere = exact.eshelby(1 + t, mpf("0.3")), exact.eshelby(1, mpf("0.3"))
    assert all(abs(near[i, j] - sphere[i, j]) < 2 * abs(t) for i in range(6) for j in range(6))
    assert any(abs(near[i, j] - sphere[i, j]) > abs(t) / 100 for i in range(6) for j in range(6))


@pytest.mark.parametrize("s", ["1e-300", "1e-30", "0.001", "0.999999", "1.000000000000000000000000000001",
                               "0.99999999999999999999999999999999999", "1.01", "1e5", "1e300"])
def test_eshelby_digits_are_enough_for_40(s):
    s = exact.real(s)
    digits = exact.eshelby_digits(s)
    got, better = exact.eshelby_at(s, mpf("0.3"), digits), exact.eshelby_at(s, mpf("0.3"), digits + 200)
    with mp.workdps(digits + 200):
        for i, j in itertools.product(range(6), repeat=2):
            assert abs(got[i, j] - better[i, j]) <= mpf(10) ** -40 * abs(better[i, j])


@pytest.mark.parametrize("nu", ["0.1", "0.3", "0.45"])
def test_needle_and_penny_limits(nu):
    v = mpf(nu)
    needle = exact.eshelby(mpf(10) ** 20, v)  # errors O(ln s / s^2)
    want = {(0, 0): (5 - 4 * v) / (8 * (1 - v)), (0, 1): (4 * v - 1) / (8 * (1 - v)), (0, 2): v / (2 * (1 - v)),
            (2, 0): 0, (2, 2): 0, (3, 3): mpf(1) / 2, (5, 5): (3 - 4 * v) / (4 * (1 - v))}
    for (i, j), w in want.items():
        assert abs(needle[i, j] - w) < mpf(10) ** -37
    penny = exact.eshelby(mpf(10) ** -40, v)  # errors O(s)
    want = {(0, 0): 0, (0, 1): 0, (0, 2): 0, (2, 0): v / (1 - v), (2, 2): 1, (3, 3): 1, (5, 5): 0}
    for (i, j), w in want.items():
        assert abs(penny[i, j] - w) < mpf(10) ** -38


# --- Mori-Tanaka ----------------------------------------------------------------------

@pytest.mark.parametrize("matrix, particle, vf", [
    (("70", "0.33"), ("400", "0.2"), "0.2"),
    (("3", "0.4"), ("70", "-0.3"), "0.6"),
    (("70", "0.33"), ("0", "0.2"), "0.3"),  # pores
    (("200", "0.3"), ("1", "0.45"), "0.1"),  # soft particles
])
def test_mori_tanaka_spheres_have_the_closed_form(matrix, particle, vf):
    r = run(matrix=list(matrix), reinforcement=list(particle), aspect="1", vf=vf)["aligned"]
    (Km, Gm), (Kf, Gf), vf = bulk_shear(*matrix), bulk_shear(*particle), mpf(vf)
    K = Km + vf * (Kf - Km) / (1 + (1 - vf) * (Kf - Km) / (Km + 4 * Gm / 3))
    Fm = Gm * (9 * Km + 8 * Gm) / (6 * (Km + 2 * Gm))
    G = Gm + vf * (Gf - Gm) / (1 + (1 - vf) * (Gf - Gm) / (Gm + Fm))
    E, nu = 9 * K * G / (3 * K + G), (3 * K - 2 * G) / (2 * (3 * K + G))
    for key, want in (("Eax", E), ("Etr", E), ("nta", nu), ("nat", nu), ("ntt", nu), ("Gtt", G), ("Gat", G)):
        assert close(r[key], want), key


@pytest.mark.parametrize("aspect", ["0.05", "1", "7"])
def test_isotropic_fibre_as_five_constants_is_the_same(aspect):
    E, nu = mpf(400), mpf("0.2")
    five = [E, E, E / (2 * (1 + nu)), nu, nu]
    a = run(matrix=["70", "0.33"], reinforcement=["400", "0.2"], aspect=aspect, vf="0.35")
    b = run(matrix=["70", "0.33"], reinforcement=five, aspect=aspect, vf="0.35")
    for key in exact.ALIGNED_NAMES:
        assert close(a["aligned"][key], b["aligned"][key]), key
    assert matrices_close(a["stiffness"], b["stiffness"])


def test_phases_must_be_positive_definite():
    with pytest.raises(ValueError):
        exact.phase(["1", "1", "1", "3", "0.5"])  # 1 - nu_tr - 2 nu_ax^2 E_tr/E_ax < 0
    with pytest.raises(ValueError):
        exact.phase(["70", "0.5"])
    assert exact.phase(["230", "15", "24", "0.2", "0.45"])[1] is not None


# Published by independent codes (fibre axis 3; GPa).
ROWS = [
    (("3.5", "0.35"), ("230", "15", "24", "0.2", "0.45"), "20", "0.3",
     dict(Eax="43.2384254924", Etr="5.3955845935", nat="0.3219095466", nta="0.0401700610", ntt="0.4942411893",
          Gat="2.2600557280", Gtt="1.8054597317")),
    (("3.0", "0.39"), ("124", "6.9", "2.8", "0.36", "0.46"), "5", "0.1",
     dict(Eax="5.3278832663", Etr="3.4036321843", nat="0.3891625063", nta="0.2486101825", ntt="0.4687210646",
          Gat="1.1823597778", Gtt="1.1587061241")),
    # The program's worked example.
    (("70", "0.33"), ("400", "0.2"), "5", "0.2",
     dict(Eax="116.25919627", Etr="92.37124531", nta="0.24533348", nat="0.30877870", ntt="0.35274183",
          Gtt="34.14222993", Gat="35.64951033")),
]


def agrees_to_the_digits_shown(value, shown):
    decimals = len(shown.partition(".")[2].partition("e")[0])
    exponent = int(shown.partition("e")[2] or 0)
    return abs(value - mpf(shown)) <= mpf(10) ** (exponent - decimals) / 2


@pytest.mark.parametrize("matrix, fibre, aspect, vf, want", ROWS)
def test_published_rows(matrix, fibre, aspect, vf, want):
    r = run(matrix=list(matrix), reinforcement=list(fibre), aspect=aspect, vf=vf)["aligned"]
    for key, shown in want.items():
        assert agrees_to_the_digits_shown(r[key], shown), (key, mp.nstr(r[key], 15), shown)


@pytest.mark.parametrize("matrix, mcte, fibre, fcte, aspect, vf, ax, tr", [
    (("3.5", "0.35"), "5.8e-5", ("230", "15", "24", "0.2", "0.45"), ["-5e-7", "7e-6"], "20", "0.3",
     "3.4787517525e-6", "5.3045854176e-5"),
    (("2.24", "0.38"), "6.5e-5", ("73", "0.21"), "4.9e-6", "10", "0.2", "1.9086589693e-5", "6.3217522348e-5"),
])
def test_published_thermal_expansion(matrix, mcte, fibre, fcte, aspect, vf, ax, tr):
    r = run(matrix=list(matrix), reinforcement=list(fibre), aspect=aspect, vf=vf, matrix_cte=mcte,
            reinforcement_cte=fcte)
    assert agrees_to_the_digits_shown(r["alpha_ax"], ax), mp.nstr(r["alpha_ax"], 15)
    assert agrees_to_the_digits_shown(r["alpha_tr"], tr), mp.nstr(r["alpha_tr"], 15)


# --- thermal expansion --------------------------------------------------------------------

@pytest.mark.parametrize("fibre, fcte, aspect", [
    (("230", "15", "24", "0.2", "0.45"), ["-5e-7", "7e-6"], "20"),
    (("230", "15", "24", "0.2", "0.45"), ["-5e-7", "7e-6"], "0.1"),
    (("73", "0.21"), "4.9e-6", "1"),
    (("1", "0.45"), "2e-4", "3"),
    (("0", "0.2"), "0", "4"),  # pores
])
def test_levin_and_the_concentration_tensors_agree(fibre, fcte, aspect):
    Cm, Sm = exact.phase(["3.5", "0.35"])
    Cf, Sf = exact.phase(list(fibre))
    S, vf = exact.eshelby(exact.real(aspect), mpf("0.35")), mpf("0.3")
    am, af = exact.cte_vector("5.8e-5"), exact.cte_vector(fcte)
    M, Sc, C = exact.mori_tanaka(Cm, Cf, S, vf)
    levin = exact.levin_expansion(Sc, Sm, Sf, am, af, vf)
    concentrated, C_concentrated = exact.concentration_expansion(Cm, Cf, S, am, af, vf)
    assert matrices_close(C_concentrated, C)  # the strain factor form is Mori-Tanaka's
    assert matrices_close(concentrated, levin)
    if Sf is None:
        assert levin == am


def test_equal_phases_expand_by_the_average():
    r = run(matrix=["70", "0.33"], reinforcement=["70", "0.33"], aspect="5", vf="0.25", matrix_cte="2e-5",
            reinforcement_cte=["1e-5", "4e-5"])
    assert close(r["alpha_ax"], mpf("0.75") * mpf("2e-5") + mpf("0.25") * mpf("1e-5"))
    assert close(r["alpha_tr"], mpf("0.75") * mpf("2e-5") + mpf("0.25") * mpf("4e-5"))


@pytest.mark.parametrize("matrix, particle, vf", [(("2.24", "0.38"), ("73", "0.21"), "0.2"),
                                                   (("70", "0.33"), ("400", "0.2"), "0.6")])
def test_spheres_expand_by_the_isotropic_levin_formula(matrix, particle, vf):
    am, af = mpf("6.5e-5"), mpf("4.9e-6")
    r = run(matrix=list(matrix), reinforcement=list(particle), aspect="1", vf=vf, matrix_cte=str(am),
            reinforcement_cte=str(af))
    (Km, Gm), (Kf, _), vf = bulk_shear(*matrix), bulk_shear(*particle), mpf(vf)
    K = Km + vf * (Kf - Km) / (1 + (1 - vf) * (Kf - Km) / (Km + 4 * Gm / 3))
    want = (1 - vf) * am + vf * af + (af - am) / (1 / Kf - 1 / Km) * (1 / K - (1 - vf) / Km - vf / Kf)
    assert close(r["alpha_ax"], want, rel=mpf(10) ** -45) and close(r["alpha_tr"], want, rel=mpf(10) ** -45)


# --- orientation averaging -----------------------------------------------------------------

FIBRE = dict(matrix=["3.5", "0.35"], reinforcement=["230", "15", "24", "0.2", "0.45"], aspect="20", vf="0.3",
             matrix_cte="5.8e-5", reinforcement_cte=["-5e-7", "7e-6"])


def rotation_to(n):
    """A rotation taking axis 3 to the unit vector n (columns e1', e2', n)."""
    n = mp.matrix(n) / mp.norm(mp.matrix(n))
    t = mp.matrix([1, 0, 0]) if abs(n[0]) < mpf("0.9") else mp.matrix([0, 1, 0])
    e1 = t - (t.T * n)[0] * n
    e1 = e1 / mp.norm(e1)
    e2 = mp.matrix([n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2], n[0] * e1[1] - n[1] * e1[0]])
    Q = mp.matrix(3, 3)
    for i in range(3):
        Q[i, 0], Q[i, 1], Q[i, 2] = e1[i], e2[i], n[i]
    return Q


def rotated_stiffness(C, Q):
    """C_ijkl of the contracted C (engineering shear: contracted = tensor
    components) rotated by Q, contracted again."""
    index = {p: I for I, p in enumerate(exact.PAIRS)}
    full = lambda i, j, k, l: C[index[tuple(sorted((i, j)))], index[tuple(sorted((k, l)))]]  # noqa: E731
    out = mp.matrix(6, 6)
    for I, (i, j) in enumerate(exact.PAIRS):
        for J, (k, l) in enumerate(exact.PAIRS):
            out[I, J] = mp.fsum(Q[i, p] * Q[j, q] * Q[k, r] * Q[l, s] * full(p, q, r, s)
                                for p, q, r, s in itertools.product(range(3), repeat=4))
    return out


def test_perfect_alignment_along_axis_3_gives_the_aligned_composite():
    r = run(orientation=["0", "0", "1", "0", "0", "0"], closure="quadratic", **FIBRE)
    assert matrices_close(r["oriented"]["stiffness"], r["stiffness"])
    o, a = r["oriented"], r["aligned"]
    pairs = [("E3", "Eax"), ("E1", "Etr"), ("E2", "Etr"), ("G12", "Gtt"), ("G13", "Gat"), ("G23", "Gat"),
             ("nu12", "ntt"), ("nu21", "ntt"), ("nu13", "nta"), ("nu23", "nta"), ("nu31", "nat"), ("nu32", "nat")]
    for key, aligned in pairs:
        assert close(o[key], a[aligned]), key
    alpha = o["alpha"]
    assert close(alpha[2], r["alpha_ax"]) and close(alpha[0], r["alpha_tr"]) and close(alpha[1], r["alpha_tr"])
    assert all(abs(alpha[k]) < EXACT * abs(r["alpha_tr"]) for k in (3, 4, 5))


def test_fitted_closure_nearly_reproduces_perfect_alignment():
    # The fitted polynomials give A_iiii = 1 only to the 1e-15 of their
    # published coefficients: a check of the table and of the frame.
    r = run(orientation=["0", "0", "1"], closure="orthotropic", **FIBRE)
    assert matrices_close(r["oriented"]["stiffness"], r["stiffness"], rel=mpf(10) ** -13)


@pytest.mark.parametrize("n", [(1, 0, 0), (1, 2, 2), ("0.3", "-0.5", "0.8")])
def test_perfect_alignment_along_any_axis_rotates_the_aligned_composite(n):
    Q = rotation_to([exact.real(x) for x in n])
    d = Q[:, 2]
    A = [d[i] * d[j] for i, j in exact.PAIRS]
    r = run(orientation=[mp.nstr(x, 70) for x in A], closure="quadratic", **FIBRE)
    assert matrices_close(r["oriented"]["stiffness"], rotated_stiffness(r["stiffness"], Q), rel=mpf(10) ** -45)
    # alpha_ij = alpha_tr d_ij + (alpha_ax - alpha_tr) n_i n_j, shear as engineering strains.
    ax, tr = r["alpha_ax"], r["alpha_tr"]
    for I, (i, j) in enumerate(exact.PAIRS):
        want = (tr * exact.delta(i, j) + (ax - tr) * d[i] * d[j]) * (1 if i == j else 2)
        assert abs(r["oriented"]["alpha"][I] - want) < mpf(10) ** -45 * abs(tr)


def test_random_in_space_with_the_linear_closure_is_isotropic():
    r = run(orientation=["1", "1", "1", "0", "0", "0"], closure="linear", **FIBRE)
    C, o = r["oriented"]["stiffness"], r["oriented"]
    for I, J in itertools.product(range(6), repeat=2):
        if I < 3 and J < 3:
            assert close(C[I, J], C[0, 0] if I == J else C[0, 1])
        elif I == J:
            assert close(C[I, J], (C[0, 0] - C[0, 1]) / 2)
        else:
            assert abs(C[I, J]) < EXACT * C[0, 0]
    assert close(o["E1"], o["E3"]) and close(o["nu12"], o["nu31"]) and close(o["G12"], o["G23"])
    alpha = o["alpha"]
    assert close(alpha[0], alpha[2]) and close(alpha[1], alpha[2]) and abs(alpha[3]) < EXACT * abs(alpha[0])


@pytest.mark.parametrize("closure", ["linear", "quadratic", "hybrid", "orthotropic"])
def test_closures_contract_to_A_and_are_fully_symmetric(closure):
    A = exact.orientation_tensor(["0.5", "0.3", "0.2", "0.1", "-0.05", "0.08"])
    A4 = exact.CLOSURES[closure](A)
    for i, j in itertools.product(range(3), repeat=2):
        assert close(A4[i][j][0][0] + A4[i][j][1][1] + A4[i][j][2][2], A[i, j], absolute=EXACT)
    for i, j, k, l in itertools.product(range(3), repeat=4):
        v = A4[i][j][k][l]
        # A_ij A_kl, alone or in the hybrid, has only the pair symmetries.
        if closure in ("quadratic", "hybrid"):
            others = [A4[j][i][k][l], A4[i][j][l][k], A4[k][l][i][j]]
        else:
            others = [A4[p[0]][p[1]][p[2]][p[3]] for p in itertools.permutations((i, j, k, l))]
        assert all(close(w, v, absolute=EXACT) for w in others)


def test_fitted_closure_follows_the_table_in_the_principal_frame():
    # Rotating a diagonal A must rotate its A4: the eigenvectors carry the
    # principal values back.
    Q = rotation_to([mpf(1), mpf(2), mpf(2)])
    D = mp.diag([mpf("0.6"), mpf("0.3"), mpf("0.1")])
    A = Q * D * Q.T
    principal, rotated = exact.orthotropic_closure(D), exact.orthotropic_closure(A)
    for i, j, k, l in itertools.product(range(3), repeat=4):
        want = mp.fsum(Q[i, p] * Q[j, q] * Q[k, r] * Q[l, s] * principal[p][q][r][s]
                       for p, q, r, s in itertools.product(range(3), repeat=4))
        assert abs(rotated[i][j][k][l] - want) < EXACT
    a1, a2 = mpf("0.6"), mpf("0.3")
    want = (mpf("0.636256796880687") - mpf("1.872662963738140") * a1 - mpf("4.479708731937380") * a2
            + mpf("11.958956233232000") * a1 * a2 + mpf("3.844596924200860") * a1 ** 2
            + mpf("11.342092427815900") * a2 ** 2
            - mpf("10.958262606969100") * a1 ** 2 * a2 - mpf("20.727799468413200") * a1 * a2 ** 2
            - mpf("2.116232144710040") * a1 ** 3 - mpf("12.387563285561900") * a2 ** 3
            + mpf("9.815983897167480") * a1 ** 2 * a2 ** 2 + mpf("3.479015105674390") * a1 ** 3 * a2
            + mpf("11.749291117702600") * a1 * a2 ** 3 + mpf("0.508041387366637") * a1 ** 4
            + mpf("4.883665977714890") * a2 ** 4)
    assert close(principal[0][0][0][0], want)


# --- fractions, density, command line --------------------------------------------------------

def test_mass_fraction_and_density():
    r = run(matrix=["70", "0.33"], reinforcement=["400", "0.2"], aspect="5", mass_fraction="0.4",
            densities=["2.7", "3.2"])
    assert close(r["vf"] * mpf("3.2") / r["density"], mpf("0.4"))  # the reinforcement's share of the mass
    assert close(r["density"], (1 - r["vf"]) * mpf("2.7") + r["vf"] * mpf("3.2"))


def test_pores_reuss_bound_is_zero_with_the_pores_poisson_ratio():
    r = run(matrix=["70", "0.33"], reinforcement=["0", "0.2"], aspect="3", vf="0.2")
    for key in exact.ALIGNED_NAMES:
        assert r["reuss"][key] == (mpf("0.2") if key.startswith("n") else 0)
    assert close(r["voigt"]["Eax"], mpf("0.8") * 70)


def test_command_line_writes_every_result_as_25_digits():
    lines = [json.dumps(dict(FIBRE, orientation=[0.5, 0.3, 0.2, 0.1, 0, 0.05])),
             '{"matrix":[70,0.5],"reinforcement":[400,0.2],"aspect":5,"vf":0.2}']
    done = subprocess.run([sys.executable, exact.__file__], input="\n".join(lines) + "\n", capture_output=True,
                          text=True, check=True)
    good, bad = [json.loads(line) for line in done.stdout.splitlines()]
    assert set(good) == {"vf", "aligned", "voigt", "reuss", "stiffness", "eshelby", "alpha_ax", "alpha_tr",
                         "oriented"}
    assert set(good["oriented"]) == set(exact.ORIENTED_NAMES) | {"stiffness", "alpha"}
    assert len(good["stiffness"]) == 6 and len(good["eshelby"][5]) == 6 and len(good["oriented"]["alpha"]) == 6
    digits = good["aligned"]["Eax"].replace(".", "").lstrip("0")
    assert len(digits.partition("e")[0]) == 25
    assert agrees_to_the_digits_shown(mpf(good["aligned"]["Eax"]), "43.2384254924")
    direct = exact.composite(json.loads(lines[0], parse_float=str, parse_int=str))
    assert mpf(good["oriented"]["E1"]) == mpf(exact.text(direct["oriented"]["E1"]))
    assert "error" in bad


@pytest.mark.parametrize("diagonal, same_as", [(["1", "1", "1"], "linear"), (["0", "0", "1"], "quadratic"),
                                               (["1", "1", "0"], "quadratic")])
def test_hybrid_is_linear_when_random_and_quadratic_when_planar_or_aligned(diagonal, same_as):
    # f = 1 - 27 det A is 0 for A = I/3 and 1 for any A with a zero eigenvalue.
    A = exact.orientation_tensor(diagonal)
    hybrid, other = exact.hybrid_closure(A), exact.CLOSURES[same_as](A)
    for i, j, k, l in itertools.product(range(3), repeat=4):
        assert abs(hybrid[i][j][k][l] - other[i][j][k][l]) < EXACT
