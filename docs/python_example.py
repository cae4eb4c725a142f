"""Sweeps the volume fraction of the worked example and plots the axial and
transverse Young's moduli beside the planar random mat's; writes the
picture named (docs/python-example.png, the README's figure, by default).
Each step is a cell of a notebook as it stands.

    PYTHONPATH=build/python python3 docs/python_example.py [PICTURE]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import moritanaka

vf = np.linspace(0, 0.5, 51)
fibres = moritanaka.aligned(matrix=(70, 0.33), reinforcement=(400, 0.2), aspect=5, vf=vf)
mat = moritanaka.oriented(matrix=(70, 0.33), reinforcement=(400, 0.2), aspect=5, vf=vf, a=(0.5, 0.5, 0))

plt.figure(figsize=(6.4, 4.2))
plt.plot(vf, fibres["Eax"], label="aligned, $E_{ax}$")
plt.plot(vf, fibres["Etr"], label="aligned, $E_{tr}$")
plt.plot(vf, mat["E1"], "--", label="planar random, $E_1 = E_2$")
plt.xlabel("reinforcement volume fraction")
plt.ylabel("Young's modulus (GPa)")
plt.title("70 GPa matrix, 400 GPa spheroids of aspect ratio 5")
plt.legend()
plt.grid(alpha=0.3)
plt.tight_layout()
plt.savefig(sys.argv[1] if len(sys.argv) > 1 else "docs/python-example.png", dpi=100)
