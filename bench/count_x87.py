#!/usr/bin/env python3
"""Counts the x87 instructions of one volume-fraction step.

Runs step_driver under callgrind twice (with 1000 and 2000 steps, so that
the set-up cancels out) and prints, per step, the 80-bit loads (fldt) and
stores (fstpt), the multiplications, additions and subtractions, and the
divisions that the compiled step executes.

    python3 bench/count_x87.py build/bench/step_driver [--header FILE]

With --header it writes the counts as the benchmark's constants instead.
"""
import collections
import re
import subprocess
import sys
import tempfile


def counts(driver, steps, addresses):
    with tempfile.NamedTemporaryFile(suffix=".callgrind") as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no",
                        "--compress-strings=no", f"--callgrind-out-file={out.name}", driver, str(steps)],
                       check=True, capture_output=True)
        total = collections.Counter()
        after_call = False
        for line in open(out.name):
            if line.startswith("calls="):
                after_call = True  # the next cost line is the call's inclusive cost
                continue
            m = re.match(r"^(0x[0-9a-f]+)\s+\S+\s+(\d+)", line)
            if not m:
                continue
            if after_call:
                after_call = False
                continue
            kind = addresses.get(int(m.group(1), 16))
            if kind:
                total[kind] += int(m.group(2))
        return total


def classify(driver):
    kinds = {}
    dump = subprocess.run(["objdump", "-d", "--no-show-raw-insn", driver], check=True, capture_output=True, text=True)
    for line in dump.stdout.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\s+(\S+)", line)
        if not m:
            continue
        op = m.group(2)
        if op == "fldt":
            kinds[int(m.group(1), 16)] = "loads"
        elif op == "fstpt":
            kinds[int(m.group(1), 16)] = "stores"
        elif op.startswith("fmul"):
            kinds[int(m.group(1), 16)] = "multiplications"
        elif op.startswith(("fadd", "fsub")):
            kinds[int(m.group(1), 16)] = "additions"
        elif op.startswith("fdiv"):
            kinds[int(m.group(1), 16)] = "divisions"
    return kinds


NAMES = {"multiplications": "kMul", "additions": "kAdd", "divisions": "kDiv", "loads": "kLoads", "stores": "kStores"}


def main():
    driver = sys.argv[1]
    kinds = classify(driver)
    one, two = counts(driver, 1000, kinds), counts(driver, 2000, kinds)
    per_step = {kind: (two[kind] - one[kind]) / 1000 for kind in NAMES}
    if len(sys.argv) > 3 and sys.argv[2] == "--header":
        with open(sys.argv[3], "w") as header:
            header.write("// What one volume-fraction step makes as compiled, counted by bench/count_x87.py.\n"
                         "#pragma once\n")
            for kind, name in NAMES.items():
                header.write(f"constexpr double {name} = {per_step[kind]};  // {kind}\n")
        return
    for kind in ("loads", "stores", "multiplications", "additions", "divisions"):
        print(f"{kind:16s} {per_step[kind]:8.1f} a step")


if __name__ == "__main__":
    main()
