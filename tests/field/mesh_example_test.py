"""docs/mesh_example.py on a small mesh this test makes: a block of 2 x 2 x 2
hexahedra with a different orientation tensor in every cell; the cell
fields it writes back are the module's constants of each cell's A."""

import os
import subprocess
import sys

import numpy as np
import pytest

meshio = pytest.importorskip("meshio")
moritanaka = pytest.importorskip("moritanaka")

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "mesh_example.py")


def test_the_example_writes_each_cells_constants(tmp_path):
    points = np.array([[x, y, z] for z in range(3) for y in range(3) for x in range(3)], dtype=float)
    index = lambda x, y, z: x + 3 * y + 9 * z  # noqa: E731
    cells = [[index(x, y, z), index(x + 1, y, z), index(x + 1, y + 1, z), index(x, y + 1, z),
              index(x, y, z + 1), index(x + 1, y, z + 1), index(x + 1, y + 1, z + 1), index(x, y + 1, z + 1)]
             for z in range(2) for y in range(2) for x in range(2)]
    rng = np.random.default_rng(2)
    tensors = []
    for _ in cells:
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        e = rng.dirichlet([3, 1, 0.5])
        A = q @ np.diag(e) @ q.T
        tensors.append([A[0, 0], A[1, 1], A[2, 2], A[1, 2], A[0, 2], A[0, 1]])
    tensors = np.round(np.array(tensors), 6)
    vf = np.linspace(0.1, 0.3, len(cells))
    part = tmp_path / "part.vtu"
    meshio.write(str(part), meshio.Mesh(points, [("hexahedron", np.array(cells))],
                                        cell_data={"A": [tensors], "vf": [vf]}))
    out = tmp_path / "out.vtu"
    done = subprocess.run([sys.executable, EXAMPLE, str(part), str(out)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("8 cells")
    written = meshio.read(str(out))
    for k in range(len(cells)):
        one = moritanaka.oriented(matrix=(2.8, 0.39), reinforcement=(72, 0.22), aspect=20, vf=vf[k], a=tensors[k])
        for name in ("E1", "E2", "E3", "G12"):
            assert written.cell_data[name][0][k] == pytest.approx(one[name], rel=1e-15), name
    assert np.all(written.cell_data["a1"][0] >= 1 / 3)
