"""The Mori-Tanaka model of the program in exact arithmetic: every quantity
evaluated with mpmath at 60 significant digits (more where a formula cancels),
so that the program's results can be checked against values whose own error
is far below any tolerance the tests use.

Conventions: contracted order 11, 22, 33, 23, 13, 12; strains with
engineering shear components; axis 3 the axis of the spheroids and of
transverse isotropy; moduli in whatever unit they are given.

As a command line it reads one JSON object per line on stdin and writes one
JSON object per line on stdout (see main).
"""

import csv
import json
import os
import sys

from mpmath import mp, mpf

mp.dps = 60
DIGITS = 60

# The index pairs of the contracted notation.
PAIRS = ((0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1))
ALIGNED_NAMES = ("Eax", "Etr", "nta", "nat", "ntt", "Gtt", "Gat")
ORIENTED_NAMES = ("E1", "E2", "E3", "G12", "G13", "G23", "nu12", "nu13", "nu21", "nu23", "nu31", "nu32")
CLOSURE_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                             "orthotropic-fitted-closure.csv")


def real(x):
    """An mpf of a number or of a decimal string, read exactly enough that no
    digit of the string is lost."""
    if isinstance(x, str):
        with mp.workdps(max(DIGITS, len(x) + 10)):
            return mpf(x)
    return mpf(x)


def delta(i, j):
    return 1 if i == j else 0


def zeros6():
    return mp.matrix(6, 6)


def identity6():
    return mp.eye(6)


# --- phases -----------------------------------------------------------------

def isotropic_stiffness(E, nu):
    E, nu = mpf(E), mpf(nu)
    d = (1 + nu) * (1 - 2 * nu)
    C = zeros6()
    for i in range(3):
        for j in range(3):
            C[i, j] = E * nu / d
        C[i, i] = E * (1 - nu) / d
        C[i + 3, i + 3] = E / (2 * (1 + nu))
    return C


def isotropic_compliance(E, nu):
    E, nu = mpf(E), mpf(nu)
    S = zeros6()
    for i in range(3):
        for j in range(3):
            S[i, j] = -nu / E
        S[i, i] = 1 / E
        S[i + 3, i + 3] = 2 * (1 + nu) / E
    return S


def transversely_isotropic_compliance(E_ax, E_tr, G_ax, nu_ax, nu_tr):
    E_ax, E_tr, G_ax, nu_ax, nu_tr = (mpf(x) for x in (E_ax, E_tr, G_ax, nu_ax, nu_tr))
    S = zeros6()
    S[0, 0] = S[1, 1] = 1 / E_tr
    S[2, 2] = 1 / E_ax
    S[0, 1] = S[1, 0] = -nu_tr / E_tr
    for i in (0, 1):
        S[i, 2] = S[2, i] = -nu_ax / E_ax
    S[3, 3] = S[4, 4] = 1 / G_ax
    S[5, 5] = 2 * (1 + nu_tr) / E_tr
    return S


def positive_definite(M):
    """Whether a symmetric matrix is positive definite (Cholesky succeeds)."""
    try:
        mp.cholesky(M)
    except ValueError:
        return False
    return True


def phase(constants):
    """The stiffness and compliance of a phase given as [E, nu] (isotropic) or
    [E_ax, E_tr, G_ax, nu_ax, nu_tr]; pores ([0, nu]) have a zero stiffness and
    no compliance (None)."""
    values = [real(x) for x in constants]
    if len(values) == 2:
        E, nu = values
        if E == 0:
            return zeros6(), None
        S = isotropic_compliance(E, nu)
    elif len(values) == 5:
        S = transversely_isotropic_compliance(*values)
    else:
        raise ValueError("a phase is two constants (E, nu) or five (E_ax, E_tr, G_ax, nu_ax, nu_tr)")
    if not positive_definite(S):
        raise ValueError("the phase's compliance is not positive definite")
    C = isotropic_stiffness(*values) if len(values) == 2 else mp.inverse(S)
    return C, S


# --- Eshelby tensor -----------------------------------------------------------

def eshelby_digits(s):
    """The working digits of the Eshelby tensor at aspect ratio s (not 1).

    Near s = 1 the bracket of I1 cancels to O((s-1)^(3/2)) and I1 - I3 to
    O(s-1): about 2|log10|s-1|| digits are lost. Far from 1, I3 = 4 pi - 2 I1
    (s large) and I33 (s large) or I12 (s small) cancel by at most
    2|log10 s| digits. Working with both losses added back, plus a guard,
    leaves every element good to well over 40 digits."""
    gap = mp.fsub(s, 1, exact=True)  # s - 1 without rounding, however close s is to 1
    with mp.workdps(30):
        loss = 2 * abs(mp.log10(abs(gap))) + 2 * abs(mp.log10(s))
    return DIGITS + 20 + int(mp.ceil(loss))


def shape_integrals(s):
    """The semi-axes a and the integrals I (single) and II (double, symmetric)
    of the spheroid 1, 1, s at the current precision, indices 0..2."""
    pi = mp.pi
    a = [mpf(1), mpf(1), s]
    if s == 1:
        I = [4 * pi / 3] * 3
        II = [[4 * pi / 5] * 3 for _ in range(3)]
        return a, I, II
    if s < 1:
        I1 = 2 * pi * s * (1 - s ** 2) ** mpf(-1.5) * (mp.acos(s) - s * mp.sqrt(1 - s ** 2))
    else:
        I1 = 2 * pi * s * (s ** 2 - 1) ** mpf(-1.5) * (s * mp.sqrt(s ** 2 - 1) - mp.acosh(s))
    I3 = 4 * pi - 2 * I1
    I = [I1, I1, I3]
    I13 = (I1 - I3) / (s ** 2 - 1)
    I12 = pi - I13 / 4
    I33 = (4 * pi / s ** 2 - 2 * I13) / 3
    II = [[I12, I12, I13], [I12, I12, I13], [I13, I13, I33]]
    return a, I, II


def eshelby(s, nu):
    """S (6x6, contracted; twice S2323, S3131, S1212 on the shear diagonal) of
    the spheroid 1, 1, s in an isotropic matrix of Poisson ratio nu, rounded
    to the working precision."""
    s = mpf(s)
    S = eshelby_at(s, nu, DIGITS + 20 if s == 1 else eshelby_digits(s))
    return S.apply(lambda x: +x)


def eshelby_at(s, nu, digits):
    """S as eshelby gives it, evaluated and left at the given digits."""
    s, nu = mpf(s), mpf(nu)
    with mp.workdps(digits):
        a, I, II = shape_integrals(s)
        kappa = 1 - 2 * nu
        d8 = 8 * mp.pi * (1 - nu)
        d16 = 16 * mp.pi * (1 - nu)
        S = mp.matrix(6, 6)
        for i in range(3):
            v, w = (i + 1) % 3, (i + 2) % 3
            S[i, i] = (3 * a[i] ** 2 * II[i][i] + kappa * I[i]) / d8
            S[i, v] = (a[v] ** 2 * II[i][v] - kappa * I[i]) / d8
            S[i, w] = (a[w] ** 2 * II[i][w] - kappa * I[i]) / d8
            S[i + 3, i + 3] = 2 * ((a[v] ** 2 + a[w] ** 2) * II[v][w] + kappa * (I[v] + I[w])) / d16
    return S


# --- Mori-Tanaka ----------------------------------------------------------------

def mori_tanaka(Cm, Cf, S, vf):
    """The strain factor matrix M, the composite compliance Sc = M Cm^-1 and
    stiffness C = Cm M^-1."""
    vf = mpf(vf)
    I = identity6()
    dC = Cf - Cm
    M = I - vf * mp.inverse(Cm + dC * (S - vf * (S - I))) * dC
    return M, M * mp.inverse(Cm), Cm * mp.inverse(M)


def aligned_constants(Sc):
    """The seven engineering constants of a compliance transversely isotropic
    about axis 3."""
    return {
        "Eax": 1 / Sc[2, 2],
        "Etr": 1 / Sc[0, 0],
        "nta": -Sc[2, 0] / Sc[0, 0],
        "nat": -Sc[0, 2] / Sc[2, 2],
        "ntt": -Sc[1, 0] / Sc[0, 0],
        "Gtt": 1 / Sc[5, 5],
        "Gat": 1 / Sc[3, 3],
    }


def voigt_bound(Cm, Cf, vf):
    vf = mpf(vf)
    return aligned_constants(mp.inverse((1 - vf) * Cm + vf * Cf))


def reuss_bound(Sm, Sf, vf, pore_shape=None):
    """The compliance average's constants. Pores (Sf None) make it unbounded:
    moduli 0, and the Poisson ratios of its limit, those of pore_shape (the
    compliance of the pores' material at a unit modulus)."""
    vf = mpf(vf)
    if Sf is None:
        limit = aligned_constants(pore_shape)
        return {k: (limit[k] if k.startswith("n") else mpf(0)) for k in ALIGNED_NAMES}
    return aligned_constants((1 - vf) * Sm + vf * Sf)


# --- thermal expansion -----------------------------------------------------------

def cte_vector(cte):
    """alpha in contracted order from one number (isotropic) or [ax, tr]."""
    if isinstance(cte, (list, tuple)):
        ax, tr = (real(x) for x in cte)
    else:
        ax = tr = real(cte)
    return mp.matrix([tr, tr, ax, 0, 0, 0])


def same(X, Y):
    """Equal to within rounding at the working precision."""
    scale = max(abs(x) for x in X)
    return all(abs(X[i, j] - Y[i, j]) <= scale * mpf(10) ** (20 - DIGITS) for i in range(6) for j in range(6))


def levin_expansion(Sc, Sm, Sf, alpha_m, alpha_f, vf):
    """Levin's exact two-phase relation abar + (Sc - Sbar)(Sf - Sm)^-1 (af - am).
    Pores expand with the matrix; equal phases give the plain average."""
    vf = mpf(vf)
    if Sf is None:
        return alpha_m.copy()
    abar = (1 - vf) * alpha_m + vf * alpha_f
    if same(Sf, Sm):
        return abar
    Sbar = (1 - vf) * Sm + vf * Sf
    return abar + (Sc - Sbar) * mp.lu_solve(Sf - Sm, alpha_f - alpha_m)


def concentration_expansion(Cm, Cf, S, alpha_m, alpha_f, vf):
    """The same by Mori-Tanaka's concentration tensors (Benveniste and
    Dvorak): alpha = sum_r c_r B_r^T alpha_r with the stress concentrations
    B_r = C_r A_r Sc. Also returns the composite stiffness of this form,
    Cm + vf (Cf - Cm) A_f, which does not pass through M."""
    vf = mpf(vf)
    I = identity6()
    T = mp.inverse(I + S * mp.inverse(Cm) * (Cf - Cm))  # dilute strain concentration
    Am = mp.inverse((1 - vf) * I + vf * T)
    Af = T * Am
    C = Cm + vf * (Cf - Cm) * Af
    Sc = mp.inverse(C)
    Bm, Bf = Cm * Am * Sc, Cf * Af * Sc
    return (1 - vf) * Bm.T * alpha_m + vf * Bf.T * alpha_f, C


# --- orientation averaging ----------------------------------------------------------

def orientation_tensor(components):
    """A (3x3) from A11, A22, A33, A23, A13, A12 (or the first three), divided
    by its trace."""
    c = [real(x) for x in components] + [mpf(0)] * (6 - len(components))
    A = mp.matrix(3, 3)
    for I, (i, j) in enumerate(PAIRS):
        A[i, j] = A[j, i] = c[I]
    trace = A[0, 0] + A[1, 1] + A[2, 2]
    return A / trace


def tensor4(f):
    return [[[[f(i, j, k, l) for l in range(3)] for k in range(3)] for j in range(3)] for i in range(3)]


def linear_closure(A):
    def f(i, j, k, l):
        dd = delta(i, j) * delta(k, l) + delta(i, k) * delta(j, l) + delta(i, l) * delta(j, k)
        ad = (A[i, j] * delta(k, l) + A[i, k] * delta(j, l) + A[i, l] * delta(j, k) + A[k, l] * delta(i, j)
              + A[j, l] * delta(i, k) + A[j, k] * delta(i, l))
        return -mpf(dd) / 35 + ad / 7
    return tensor4(f)


def quadratic_closure(A):
    return tensor4(lambda i, j, k, l: A[i, j] * A[k, l])


def hybrid_closure(A):
    f = 1 - 27 * mp.det(A)
    lin, quad = linear_closure(A), quadratic_closure(A)
    return tensor4(lambda i, j, k, l: (1 - f) * lin[i][j][k][l] + f * quad[i][j][k][l])


def principal_frame(A):
    """Eigenvalues a1 >= a2 >= a3 and the eigenvectors as the columns of R. A
    diagonal A keeps its own axes, equal values in their order (as the
    program does: the fitted closure is not invariant within a degenerate
    eigenspace, so the frame must be the same one)."""
    if all(A[i, j] == 0 for i in range(3) for j in range(3) if i != j):
        values, vectors = [A[i, i] for i in range(3)], mp.eye(3)
    else:
        E, Q = mp.eigsy(A)
        values, vectors = [E[k] for k in range(3)], Q
    order = sorted(range(3), key=lambda k: -values[k])  # stable
    R = mp.matrix(3, 3)
    for c, k in enumerate(order):
        for i in range(3):
            R[i, c] = vectors[i, k]
    return [values[k] for k in order], R


def fitted_coefficients():
    """The orthotropic fitted closure's table: for each of A1111, A2222,
    A3333, its (coefficient, powers of a1 and a2) terms."""
    with open(CLOSURE_TABLE) as f:
        rows = [r for r in csv.reader(line for line in f if not line.startswith("#"))]
    header, table = rows[0], {}
    powers = []
    for term in header[1:]:
        p = [0, 0]
        for factor in term.split("*"):
            if factor == "1":
                continue
            name, _, exponent = factor.partition("^")
            p[{"a1": 0, "a2": 1}[name]] += int(exponent or 1)
        powers.append(p)
    for row in rows[1:]:
        table[row[0]] = [(real(c), p) for c, p in zip(row[1:], powers)]
    return [table["A1111"], table["A2222"], table["A3333"]]


def orthotropic_closure(A):
    a, R = principal_frame(A)
    diagonal = [sum(c * a[0] ** p[0] * a[1] ** p[1] for c, p in terms) for terms in fitted_coefficients()]
    b = [a[i] - diagonal[i] for i in range(3)]
    pair = {(0, 1): (b[0] + b[1] - b[2]) / 2, (1, 2): (b[1] + b[2] - b[0]) / 2, (0, 2): (b[0] + b[2] - b[1]) / 2}

    def principal(p, q, r, s):
        if p == q == r == s:
            return diagonal[p]
        # Fully symmetric: only the index patterns iijj, ijij, ijji survive.
        if (p == q and r == s) or (p == r and q == s) or (p == s and q == r):
            i, j = sorted({p, q, r, s})
            return pair[(i, j)]
        return 0

    P = tensor4(principal)
    nonzero = [(p, q, r, s, P[p][q][r][s]) for p in range(3) for q in range(3) for r in range(3) for s in range(3)
               if P[p][q][r][s] != 0]
    return tensor4(lambda i, j, k, l: mp.fsum(R[i, p] * R[j, q] * R[k, r] * R[l, s] * v
                                              for p, q, r, s, v in nonzero))


CLOSURES = {"linear": linear_closure, "quadratic": quadratic_closure, "hybrid": hybrid_closure,
            "orthotropic": orthotropic_closure}


def orientation_average(C, A, A4):
    """The Advani-Tucker average of the aligned stiffness C (transversely
    isotropic about axis 3) over A with its fourth-order tensor A4."""
    C11 = (C[0, 0] + C[1, 1]) / 2
    C12 = (C[0, 1] + C[1, 0]) / 2
    C13 = (C[0, 2] + C[2, 0] + C[1, 2] + C[2, 1]) / 4
    C33 = C[2, 2]
    C44 = (C[3, 3] + C[4, 4]) / 2
    B1 = C33 + C11 - 2 * C13 - 4 * C44
    B2 = C13 - C12
    B3 = C44 + (C12 - C11) / 2
    B4 = C12
    B5 = (C11 - C12) / 2
    avg = zeros6()
    d = delta
    for I, (i, j) in enumerate(PAIRS):
        for J, (k, l) in enumerate(PAIRS):
            avg[I, J] = (B1 * A4[i][j][k][l] + B2 * (A[i, j] * d(k, l) + d(i, j) * A[k, l])
                         + B3 * (A[i, k] * d(j, l) + A[i, l] * d(j, k) + A[j, l] * d(i, k) + A[j, k] * d(i, l))
                         + B4 * d(i, j) * d(k, l) + B5 * (d(i, k) * d(j, l) + d(i, l) * d(j, k)))
    return avg


def oriented_constants(C):
    S = mp.inverse(C)
    r = {"E%d" % (i + 1): 1 / S[i, i] for i in range(3)}
    r.update({"G23": 1 / S[3, 3], "G13": 1 / S[4, 4], "G12": 1 / S[5, 5]})
    for i in range(3):
        for j in range(3):
            if i != j:
                r["nu%d%d" % (i + 1, j + 1)] = -S[j, i] / S[i, i]
    return r


def oriented_expansion(C, alpha, A, Cavg):
    """alpha (engineering strains) of the oriented composite: <C>^-1 <beta>,
    beta = C alpha of the aligned composite averaged as a second-order
    tensor."""
    beta = C * alpha
    beta_tr, beta_ax = (beta[0] + beta[1]) / 2, beta[2]
    b = mp.matrix([beta_tr * delta(i, j) + (beta_ax - beta_tr) * A[i, j] for i, j in PAIRS])
    return mp.lu_solve(Cavg, b)


# --- fractions and density ------------------------------------------------------------

def volume_fraction_of_mass(W, rho_m, rho_f):
    W, rho_m, rho_f = mpf(W), mpf(rho_m), mpf(rho_f)
    return (W / rho_f) / (W / rho_f + (1 - W) / rho_m)


def density(rho_m, rho_f, vf):
    return (1 - mpf(vf)) * mpf(rho_m) + mpf(vf) * mpf(rho_f)


# --- one composite -----------------------------------------------------------------------

def composite(case):
    """Every result of one composite as mpf values (dict, nested as the
    command line writes it)."""
    Cm, Sm = phase(case["matrix"])
    if len(case["matrix"]) != 2 or Sm is None:
        raise ValueError("the matrix is isotropic: E, nu with E > 0")
    Cf, Sf = phase(case["reinforcement"])
    if "mass_fraction" in case:
        rho_m, rho_f = (real(x) for x in case["densities"])
        vf = volume_fraction_of_mass(real(case["mass_fraction"]), rho_m, rho_f)
    else:
        vf = real(case["vf"])
    S = eshelby(real(case["aspect"]), real(case["matrix"][1]))
    M, Sc, C = mori_tanaka(Cm, Cf, S, vf)
    pore_shape = None if Sf is not None else isotropic_compliance(1, real(case["reinforcement"][1]))
    out = {
        "vf": vf,
        "aligned": aligned_constants(Sc),
        "voigt": voigt_bound(Cm, Cf, vf),
        "reuss": reuss_bound(Sm, Sf, vf, pore_shape),
        "stiffness": C,
        "eshelby": S,
    }
    if "densities" in case:
        out["density"] = density(*(real(x) for x in case["densities"]), vf)
    alpha = None
    if "matrix_cte" in case and "reinforcement_cte" in case:
        alpha = levin_expansion(Sc, Sm, Sf, cte_vector(case["matrix_cte"]), cte_vector(case["reinforcement_cte"]), vf)
        out["alpha_ax"], out["alpha_tr"] = alpha[2], alpha[0]
    if "orientation" in case:
        A = orientation_tensor(case["orientation"])
        closure = case.get("closure", "orthotropic")
        if closure not in CLOSURES:
            raise ValueError("closure is one of " + ", ".join(CLOSURES))
        Cavg = orientation_average(C, A, CLOSURES[closure](A))
        oriented = oriented_constants(Cavg)
        oriented["stiffness"] = Cavg
        if alpha is not None:
            oriented["alpha"] = oriented_expansion(C, alpha, A, Cavg)
        out["oriented"] = oriented
    return out


def text(x):
    """Decimal strings of 25 significant digits, matrices as lists of rows."""
    if isinstance(x, dict):
        return {k: text(v) for k, v in x.items()}
    if isinstance(x, mp.matrix):
        if x.cols == 1:
            return [text(x[i]) for i in range(x.rows)]
        return [[text(x[i, j]) for j in range(x.cols)] for i in range(x.rows)]
    return mp.nstr(mpf(x), 25, strip_zeros=False, min_fixed=-5, max_fixed=25)


def main():
    """One JSON object a line in, one a line out.

    In: "matrix" [E, nu]; "reinforcement" [E, nu] ([0, nu] for pores) or
    [E_ax, E_tr, G_ax, nu_ax, nu_tr]; "aspect"; "vf", or "mass_fraction"
    with "densities" [rho_m, rho_f] ("densities" alone adds the density);
    "matrix_cte" with "reinforcement_cte" (one number or [ax, tr]) for the
    expansion; "orientation" [A11, A22, A33, A23, A13, A12] (or the first
    three) with "closure" (linear, quadratic, hybrid, orthotropic; the last
    by default). Numbers are read as the decimals written.

    Out: "vf", "aligned", "voigt", "reuss" (each Eax, Etr, nta, nat, ntt,
    Gtt, Gat), "stiffness" and "eshelby" (6x6 lists of rows), "density",
    "alpha_ax", "alpha_tr", "oriented" (E1..nu32, "stiffness", "alpha" in
    engineering strains), each number a decimal string of 25 significant
    digits; {"error": message} for a line that cannot be computed."""
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            case = json.loads(line, parse_float=str, parse_int=str)
            result = text(composite(case))
        except (ValueError, KeyError, TypeError, ZeroDivisionError) as e:
            result = {"error": "%s: %s" % (type(e).__name__, e)}
        print(json.dumps(result), flush=True)


if __name__ == "__main__":
    main()
