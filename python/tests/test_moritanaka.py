"""The Python module against the program and its own promises."""
import json
import os
import subprocess

import numpy as np
import pytest

import moritanaka

PROGRAM = os.environ.get("MORITANAKA_PROGRAM")
MATRIX, FIBRE = (70, 0.33), (400, 0.2)
ALIGNED_KEYS = ["vf", "Eax", "Etr", "nta", "nat", "ntt", "Gtt", "Gat"]
ORIENTED_KEYS = ["vf", "E1", "E2", "E3", "G12", "G13", "G23", "nu12", "nu13", "nu21", "nu23", "nu31", "nu32"]


def program_json(*arguments):
    if PROGRAM is None:
        pytest.skip("MORITANAKA_PROGRAM names the built program")
    done = subprocess.run([PROGRAM, *arguments, "--format", "json"], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def test_aligned_gives_the_programs_values():
    doc = program_json("--matrix", "70,0.33", "--reinforcement", "400,0.2", "--aspect", "5", "--fmax", "0.4",
                       "--steps", "4")
    for entry in doc["results"]:
        r = moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=entry["vf"])
        for key in ALIGNED_KEYS:
            assert isinstance(r[key], float)
            assert r[key] == entry[key], key
        assert r["stiffness"].shape == (6, 6)
        assert np.array_equal(r["stiffness"], np.array(entry["stiffness"]))
    assert moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2)["Eax"] == pytest.approx(116.259196,
                                                                                                          rel=1e-8)


@pytest.mark.parametrize("fractions", [[0, 0.1, 0.25], (0, 0.1, 0.25), np.array([0, 0.1, 0.25])])
def test_several_volume_fractions_give_arrays(fractions):
    r = moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=fractions)
    for key in ALIGNED_KEYS:
        assert isinstance(r[key], np.ndarray) and r[key].shape == (3,)
    assert r["stiffness"].shape == (3, 6, 6)
    for k, f in enumerate([0, 0.1, 0.25]):
        one = moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=f)
        assert r["Etr"][k] == one["Etr"]
        assert np.array_equal(r["stiffness"][k], one["stiffness"])


def test_oriented_gives_the_programs_values_in_the_axes_of_a():
    doc = program_json("--matrix", "70,0.33", "--reinforcement", "400,0.2", "--aspect", "5", "--vf", "0.2",
                       "--orientation", "0.6,0.3,0.1,0.05,0.02,0.01", "--closure", "hybrid")
    r = moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(0.6, 0.3, 0.1, 0.05, 0.02, 0.01),
                            closure="hybrid")
    for key in ORIENTED_KEYS:
        assert r[key] == doc["results"][0][key], key
    assert np.array_equal(r["stiffness"], np.array(doc["results"][0]["stiffness"]))


def test_three_values_are_a_diagonal_a():
    three = moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(0.5, 0.3, 0.2))
    six = moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(0.5, 0.3, 0.2, 0, 0, 0))
    for key in ORIENTED_KEYS:
        assert three[key] == six[key]


def test_eshelby_is_the_programs():
    doc = program_json("--matrix", "70,0.33", "--reinforcement", "400,0.2", "--aspect", "5", "--vf", "0")
    s = moritanaka.eshelby(5, 0.33)
    assert s.shape == (6, 6)
    assert np.array_equal(s, np.array(doc["eshelby"]))


@pytest.mark.parametrize("call, name", [
    (lambda: moritanaka.aligned(matrix=(0, 0.3), reinforcement=FIBRE, aspect=5, vf=0.2), "matrix.E"),
    (lambda: moritanaka.aligned(matrix=MATRIX, reinforcement=(400, 0.5), aspect=5, vf=0.2), "reinforcement.nu"),
    (lambda: moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=-1, vf=0.2), "aspect"),
    (lambda: moritanaka.aligned(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=[0.1, 1.5]), "vf"),
    (lambda: moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(1, 0)), "a must hold"),
    (lambda: moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(1, 1, 1)), "trace"),
    (lambda: moritanaka.oriented(matrix=MATRIX, reinforcement=FIBRE, aspect=5, vf=0.2, a=(1, 0, 0), closure="x"),
     "closure"),
    (lambda: moritanaka.eshelby(5, float("nan")), "nu"),
])
def test_bad_inputs_raise_value_error_naming_them(call, name):
    with pytest.raises(ValueError, match=name):
        call()


def test_every_function_says_its_units_axes_and_ranges():
    for function in (moritanaka.aligned, moritanaka.oriented, moritanaka.eshelby):
        assert function.__doc__ and "axis" in function.__doc__
    for function in (moritanaka.aligned, moritanaka.oriented):
        assert "GPa" in function.__doc__ and "0.5" in function.__doc__
