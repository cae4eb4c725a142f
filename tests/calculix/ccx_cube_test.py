"""The CalculiX cube harness against hand-written cards with known answers."""

import os

import numpy as np
import pytest

import ccx_cube as cc

try:
    cc.find_ccx()
except cc.CcxError as missing:
    pytest.skip(str(missing), allow_module_level=True)

# ccx prints 7 significant digits; entries that should be zero come out as
# round-off near 1e-19, so compare against the largest entry.
PRINTED = 2e-6

PAIRS = [(0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1)]
WEIGHT = np.array([1.0, 1.0, 1.0, 2.0, 2.0, 2.0])  # engineering shear


def assert_printed_equal(actual, expected):
    scale = np.abs(expected).max()
    np.testing.assert_allclose(actual, expected, rtol=0, atol=PRINTED * scale)


def voigt_to_tensor(v):
    """Compliance in Voigt form (engineering shear) to the 4th-order tensor:
    S_ijkl = V_IJ / (w_I w_J), with w = 2 for the shear rows."""
    t = np.zeros((3, 3, 3, 3))
    for a, (i, j) in enumerate(PAIRS):
        for b, (k, l) in enumerate(PAIRS):
            for p, q in {(i, j), (j, i)}:
                for r, s in {(k, l), (l, k)}:
                    t[p, q, r, s] = v[a, b] / (WEIGHT[a] * WEIGHT[b])
    return t


def tensor_to_voigt(t):
    return np.array([[t[i, j, k, l] * WEIGHT[a] * WEIGHT[b]
                      for b, (k, l) in enumerate(PAIRS)]
                     for a, (i, j) in enumerate(PAIRS)])


def local_axes(a, b):
    """Rows: the local axes of *ORIENTATION, SYSTEM=RECTANGULAR with points a
    (on x') and b (in the x'y' plane), in global components."""
    x = np.asarray(a, float) / np.linalg.norm(a)
    y = np.asarray(b, float) - np.dot(b, x) * x
    y /= np.linalg.norm(y)
    return np.array([x, y, np.cross(x, y)])


def rotate_compliance(local, axes):
    # Components in global axes: S_ijkl = R_mi R_nj R_pk R_ql S'_mnpq.
    t = np.einsum("mi,nj,pk,ql,mnpq->ijkl", axes, axes, axes, axes,
                  voigt_to_tensor(local))
    return tensor_to_voigt(t)


def orthotropic_compliance(e1, e2, e3, nu12, nu13, nu23, g12, g13, g23):
    s = np.zeros((6, 6))
    s[0, 0], s[1, 1], s[2, 2] = 1 / e1, 1 / e2, 1 / e3
    s[0, 1] = s[1, 0] = -nu12 / e1
    s[0, 2] = s[2, 0] = -nu13 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    s[3, 3], s[4, 4], s[5, 5] = 1 / g23, 1 / g13, 1 / g12
    return s


# E1 != E2 != E3 so that nu12/E1 and nu12/E2 tell which convention ccx reads.
ORTHO = (1000.0, 300.0, 150.0, 0.25, 0.32, 0.41, 120.0, 90.0, 60.0)
ORTHO_CARD = """*MATERIAL, NAME=ORTHO
*ELASTIC, TYPE=ENGINEERING CONSTANTS
1000., 300., 150., 0.25, 0.32, 0.41, 120., 90.
60.
"""


def orientation(name, a, b):
    return (f"*ORIENTATION, NAME={name}, SYSTEM=RECTANGULAR\n"
            + ", ".join(f"{v:.12g}" for v in (*a, *b)) + "\n")


def section(elset, labels, material, orient=None):
    extra = f", ORIENTATION={orient}" if orient else ""
    return (f"*ELSET, ELSET={elset}\n" + cc.id_lines(labels) +
            f"*SOLID SECTION, ELSET={elset}, MATERIAL={material}{extra}\n")


ISO_CARD = "*MATERIAL, NAME=ISO\n*ELASTIC\n1000., 0.3\n" + section("ISOSET", [1, 7, 1000], "ISO")


def test_isotropic_compliance_and_ccx_strain_convention(tmp_path):
    s = cc.element_compliances(ISO_CARD, [1, 7, 1000], workdir=str(tmp_path))
    e, nu = 1000.0, 0.3
    g = e / (2 * (1 + nu))
    expected = np.zeros((6, 6))
    expected[:3, :3] = -nu / e
    np.fill_diagonal(expected, [1 / e] * 3 + [1 / g] * 3)
    assert sorted(s) == [1, 7, 1000]
    for label in s:
        assert_printed_equal(s[label], expected)

    # What ccx itself printed: columns exx eyy ezz exy exz eyz, tensor
    # shear.  Under the unit stress 23 (the fourth step) only eyz is
    # non-zero and it is gamma/2 = 1/(2G); under 13 exz, under 12 exy.
    with open(os.path.join(tmp_path, "cube.dat")) as f:
        blocks = cc.read_strains(f.read())
    for step, column in [(3, 5), (4, 4), (5, 3)]:
        points = blocks[step][7]
        np.testing.assert_allclose(points[:, column], 1 / (2 * g), rtol=1e-6)
        others = np.delete(points, column, axis=1)
        assert np.abs(others).max() < 1e-12


def test_rotated_engineering_constants():
    a, b = (1.0, 2.0, 0.5), (-1.0, 0.3, 2.0)
    card = orientation("OBLIQUE", a, b) + ORTHO_CARD + section("S", [5], "ORTHO", "OBLIQUE")
    s = cc.element_compliances(card, [5])[5]
    expected = rotate_compliance(orthotropic_compliance(*ORTHO), local_axes(a, b))
    # The oblique axes couple every stress to every strain.
    assert np.abs(expected).min() > 1e-4 * np.abs(expected).max()
    assert_printed_equal(s, expected)


def test_cubes_with_different_orientations_in_one_deck():
    axes = {2: ((1, 0, 0), (0, 1, 0)),
            30: ((0, 1, 0), (-1, 0, 0)),      # fibre 1 along global y
            400: ((0.3, -0.4, 0.8), (1, 1, 0))}
    card = ORTHO_CARD + "".join(
        orientation(f"OR{n}", a, b) + section(f"E{n}", [n], "ORTHO", f"OR{n}")
        for n, (a, b) in axes.items())
    s = cc.element_compliances(card, list(axes))
    local = orthotropic_compliance(*ORTHO)
    for n, (a, b) in axes.items():
        assert_printed_equal(s[n], rotate_compliance(local, local_axes(a, b)))
    assert s[30][0, 0] == pytest.approx(1 / 300.0, rel=1e-6)  # E2 along x
    assert s[30][1, 1] == pytest.approx(1 / 1000.0, rel=1e-6)
    assert not np.allclose(s[2], s[400], rtol=1e-3)


def test_anisotropic_card_is_read_in_ccx_order():
    # A positive definite stiffness with 21 distinct entries, Voigt order
    # 11, 22, 33, 23, 13, 12 with engineering shear: any other reading of
    # the list gives another matrix.
    rng = np.random.default_rng(7)
    a = rng.uniform(-1.0, 1.0, (6, 6))
    c = 100.0 * a @ a.T + np.diag([2000.0, 1500.0, 1200.0, 500.0, 400.0, 300.0])
    index = {"11": 0, "22": 1, "33": 2, "23": 3, "13": 4, "12": 5}
    order = ["1111", "1122", "2222", "1133", "2233", "3333", "1112", "2212",
             "3312", "1212", "1113", "2213", "3313", "1213", "1313", "1123",
             "2223", "3323", "1223", "1323", "2323"]
    values = [c[index[o[:2]], index[o[2:]]] for o in order]
    assert len({round(v, 6) for v in values}) == 21
    data = "".join(", ".join(f"{v:.12g}" for v in values[k:k + 8]) + "\n"
                   for k in range(0, 21, 8))  # 8, 8 and 5 values
    card = "*MATERIAL, NAME=FULL\n*ELASTIC, TYPE=ANISOTROPIC\n" + data + section("S", [11], "FULL")
    s = cc.element_compliances(card, [11])[11]
    assert_printed_equal(s, np.linalg.inv(c))


def test_thermal_expansion_in_rotated_axes():
    a, b = (0.2, 1.0, -0.5), (1.0, 0.0, 1.0)
    alpha = np.array([1e-5, 3e-5, 5e-5])
    card = (orientation("OT", a, b) + ORTHO_CARD +
            "*EXPANSION, TYPE=ORTHO, ZERO=20.\n1.E-5, 3.E-5, 5.E-5\n" +
            section("S", [3, 4], "ORTHO", "OT"))
    delta_t = -80.0
    strains = cc.thermal_strains(card, [3, 4], delta_t, t0=50.0)
    r = local_axes(a, b)
    tensor = r.T @ np.diag(alpha * delta_t) @ r
    expected = np.array([tensor[i, j] for i, j in PAIRS]) * WEIGHT
    assert np.abs(expected[3:]).min() > 1e-7  # shear strains in global axes
    for n in (3, 4):
        assert_printed_equal(strains[n], expected)


def test_distribution_gives_each_element_its_axes():
    axes = {1: ((1, 0, 0), (0, 1, 0)), 2: ((0, 1, 0), (-1, 0, 0)), 3: ((0, 0, 1), (1, 0, 0))}
    rows = "".join(f"{n}, " + ", ".join(f"{v:g}" for v in (*a, *b)) + "\n"
                   for n, (a, b) in axes.items() if n != 1)
    card = (ORTHO_CARD + "*DISTRIBUTION, NAME=DI\n, 1., 0., 0., 0., 1., 0.\n" + rows +
            "*ORIENTATION, NAME=OD\nDI\n" + section("ALL", list(axes), "ORTHO", "OD"))
    assert cc.runs(card, list(axes)).warnings == []
    s = cc.element_compliances(card, list(axes))
    local = orthotropic_compliance(*ORTHO)
    for n, (a, b) in axes.items():
        assert_printed_equal(s[n], rotate_compliance(local, local_axes(a, b)))


def test_names_are_upper_cased_and_limited_to_80_characters():
    name = "m" * 80
    ok = f"*MATERIAL, NAME={name}\n*ELASTIC\n1000., 0.3\n" + section("S", [1], name.upper())
    run = cc.runs(ok)
    assert (run.returncode, run.errors) == (0, [])
    too_long = ok.replace(name, name + "x").replace(name.upper(), name.upper() + "X")
    run = cc.runs(too_long)
    assert run.returncode != 0
    assert any("too long" in e for e in run.errors)


def test_rejected_card_raises():
    card = "*MATERIAL, NAME=A\n*ELASTIC\n1000., 0.3\n" + section("S", [1], "B")
    run = cc.runs(card)
    assert run.returncode != 0
    assert any("nonexistent material" in e for e in run.errors)
    with pytest.raises(cc.CcxError, match="nonexistent material"):
        cc.element_compliances(card, [1])


def test_uneven_strains_are_refused():
    points = np.full((8, 6), 1e-3)
    points[3, 0] = 1.1e-3
    with pytest.raises(cc.CcxError, match="not uniformly strained"):
        cc._uniform(1, points, "stress 11")


# CCX_CUBE_MANY=2000 reproduces the timings in README.md (pytest --durations=0).
MANY = int(os.environ.get("CCX_CUBE_MANY", "100"))


@pytest.mark.parametrize("layout", ["section per element", "distribution"])
def test_many_cubes_each_with_its_own_axes(layout):
    rng = np.random.default_rng(3)
    labels = list(range(1, MANY + 1))
    axes = {n: (rng.normal(size=3), rng.normal(size=3)) for n in labels}

    def points(n):
        return ", ".join(f"{v:.9f}" for v in (*axes[n][0], *axes[n][1]))

    if layout == "distribution":
        card = (ORTHO_CARD + "*DISTRIBUTION, NAME=DI\n, 1., 0., 0., 0., 1., 0.\n"
                + "".join(f"{n}, {points(n)}\n" for n in labels)
                + "*ORIENTATION, NAME=OD\nDI\n" + section("ALL", labels, "ORTHO", "OD"))
    else:
        card = ORTHO_CARD + "".join(
            f"*ORIENTATION, NAME=OR{n}\n{points(n)}\n" + section(f"E{n}", [n], "ORTHO", f"OR{n}")
            for n in labels)
    s = cc.element_compliances(card, labels)
    local = orthotropic_compliance(*ORTHO)
    for n in labels:
        r = local_axes(np.round(axes[n][0], 9), np.round(axes[n][1], 9))
        assert_printed_equal(s[n], rotate_compliance(local, r))
