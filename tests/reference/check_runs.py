"""Runs the built program on random answers and compares its S display and
all seven result files, byte for byte, with the independent model.

    check_runs.py PROGRAM CASES [SHARD SHARDS]

With SHARD and SHARDS, only the runs whose number modulo SHARDS is SHARD:
so that several processes share the runs."""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import model  # noqa: E402


def random_answers(rng):
    moduli = ['%.6g' % (10 ** rng.uniform(-1, 3)) for _ in range(2)]
    ratios = ['%.4g' % rng.uniform(-0.6, 0.49) for _ in range(2)]
    shape = rng.choice([10 ** rng.uniform(-3, 3), rng.uniform(0.5, 2.0), 1.0, 1 + 10 ** rng.uniform(-7, -3)])
    return [moduli[0], ratios[0], moduli[1], ratios[1], '%.9g' % shape, '%.5g' % rng.uniform(0.01, 0.99),
            str(rng.randint(0, 12))]


def main():
    program, cases = sys.argv[1], int(sys.argv[2])
    shard, shards = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, 1)
    rng = random.Random(20261222)
    all_cases = [['70', '0.33', '400', '0.2', '5', '0.4', '4']] + [random_answers(rng) for _ in range(cases)]
    all_cases = all_cases[shard::shards]
    failures = 0
    for answers in all_cases:
        with tempfile.TemporaryDirectory() as directory:
            typed = '\r\n'.join(answers + ['r']) + '\r\n'
            run = subprocess.run([program], input=typed.encode(), stdout=subprocess.PIPE, cwd=directory)
            display, rows = model.run(answers)
            output = run.stdout.decode('ascii')
            problems = []
            if run.returncode != 0:
                problems.append('exit code %d' % run.returncode)
            if display not in output:
                problems.append('S display')
            for ext, title, _ in model.FILES:
                with open(os.path.join(directory, 'r' + ext), 'rb') as f:
                    text = f.read().decode('ascii')
                if text.split('\r\n', 1)[1] != rows[ext]:
                    problems.append(ext)
            if problems:
                failures += 1
                print('answers %s: %s differ' % (' '.join(answers), ', '.join(problems)))
    print('%d of %d runs agree with the model' % (len(all_cases) - failures, len(all_cases)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
