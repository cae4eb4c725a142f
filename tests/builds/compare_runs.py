#!/usr/bin/env python3
"""Runs the dialogue of two builds of the program on each line of answers
in a table and checks that they agree in every byte of the console output,
in the exit code and in every result file. The code location of an error
line is the address of an instruction in its own build, so it is left out.

    compare_runs.py PROGRAM_A PROGRAM_B TABLE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

LOCATION = re.compile(rb"(Runtime error \d{3} at )[0-9A-F]{4}:[0-9A-F]{4}\.")


def run(program, answers):
    """Exit code, console bytes and the files left, for one line of answers."""
    directory = tempfile.mkdtemp()
    try:
        # The answers, then lines enough for the pauses and the prefix.
        text = "\n".join(answers.split()) + "\n" + "p\n" * 8
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        done = subprocess.run([program], input=text.encode(), cwd=directory, capture_output=True,
                              timeout=60, env=env)
        files = {name: open(os.path.join(directory, name), "rb").read() for name in sorted(os.listdir(directory))}
        return done.returncode, LOCATION.sub(rb"\1????:????.", done.stdout), files
    finally:
        shutil.rmtree(directory)


def main():
    program_a, program_b, table = sys.argv[1:4]
    cases = [line.split("#")[0].strip() for line in open(table)]
    cases = [c for c in cases if c]
    failures = 0
    codes = {}
    for answers in cases:
        a, b = run(program_a, answers), run(program_b, answers)
        codes[a[0]] = codes.get(a[0], 0) + 1
        if a != b:
            failures += 1
            print(f"differ: {answers}: exit {a[0]} and {b[0]}")
            print("  ", a[1][-200:])
            print("  ", b[1][-200:])
    print(f"{len(cases)} runs, exit codes {dict(sorted(codes.items()))}, {failures} differ")
    # The table must reach the stops it is meant for.
    if not {0, 200, 205, 207} <= set(codes):
        print("the table no longer reaches every kind of stop")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
