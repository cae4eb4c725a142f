"""A moulded part's mesh with an orientation tensor in every cell, as a
moulding simulation exports it to VTU, turned into cell fields of the
composite's constants that ParaView shows: E1, E2, E3 and G12 in the axes of
A, and the largest principal value of A. Reads and writes with meshio.

    PYTHONPATH=build/python python3 docs/mesh_example.py PART.vtu OUT.vtu

The cell field "A" holds six components a cell, A11, A22, A33, A23, A13,
A12 (a field of nine, the full 3x3 tensor, is taken too); a cell field
"vf", if there, the cell's volume fraction, else 0.2 for every cell.
"""
import sys

import meshio
import numpy as np

import moritanaka

PAIRS = [(0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1)]

mesh = meshio.read(sys.argv[1])
blocks = mesh.cell_data["A"]
vf_blocks = mesh.cell_data.get("vf")
fields = {name: [] for name in ("E1", "E2", "E3", "G12", "a1")}
for k, A in enumerate(blocks):
    A = np.asarray(A, dtype=float)
    if A.ndim == 3 or A.shape[1] == 9:  # the full tensor
        A = A.reshape(-1, 3, 3)
        A = np.stack([A[:, i, j] for i, j in PAIRS], axis=1)
    vf = np.asarray(vf_blocks[k], dtype=float).ravel() if vf_blocks is not None else 0.2
    # Glass fibres of aspect ratio 20 in polyamide; all the cells in one call.
    r = moritanaka.oriented(matrix=(2.8, 0.39), reinforcement=(72, 0.22), aspect=20, vf=vf, a=A)
    for name in ("E1", "E2", "E3", "G12"):
        fields[name].append(r[name])
    fields["a1"].append(np.linalg.eigvalsh(np.array([[A[:, 0], A[:, 5], A[:, 4]], [A[:, 5], A[:, 1], A[:, 3]],
                                                     [A[:, 4], A[:, 3], A[:, 2]]]).transpose(2, 0, 1))[:, -1])
for name, values in fields.items():
    mesh.cell_data[name] = values
meshio.write(sys.argv[2], mesh)
print(f"{sum(len(b) for b in blocks)} cells: E1 from {min(v.min() for v in fields['E1']):.4g} "
      f"to {max(v.max() for v in fields['E1']):.4g} GPa")
