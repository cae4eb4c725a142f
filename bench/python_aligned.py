#!/usr/bin/env python3
"""The cost of one call of moritanaka.aligned from Python, for one volume
fraction and for a sweep of 101 given as one array.

    PYTHONPATH=build/python python3 bench/python_aligned.py
"""
import timeit

import numpy as np

import moritanaka


def best(statement, number):
    return min(timeit.repeat(statement, number=number, repeat=5, globals=globals())) / number


one = best("moritanaka.aligned(matrix=(70, 0.33), reinforcement=(400, 0.2), aspect=5, vf=0.2)", 2000)
fractions = np.linspace(0, 0.4, 101)
sweep = best("moritanaka.aligned(matrix=(70, 0.33), reinforcement=(400, 0.2), aspect=5, vf=fractions)", 50)
print(f"aligned, one volume fraction:   {one * 1e6:8.1f} us a call")
print(f"aligned, 101 volume fractions:  {sweep * 1e6:8.1f} us a call, {sweep / 101 * 1e6:.1f} us a fraction")
