#!/usr/bin/python3
"""The speed of `import pendula` against the command line of the same build, each the
fastest of a few rounds, reported as a ratio to a floor measured in the same run:

  collect  pendula.collect(store=10**7) in the ode model against
           `pendula collect --store 10000000 --no-left --no-right`, which steps alike and
           writes nothing; goal ratio <= 1.2.
  sweep    a sweep from Python on all cores against the same sweep by the command line
           into a temporary file; goal ratio <= 1.05.

Run by `make bench` with PYTHONPATH naming the build's python folder and PENDULA_PROGRAM
its program. Exits 1 when a goal is missed.
"""

import os
import subprocess
import sys
import tempfile
import time

import pendula

ROUNDS = 3
SWEEP_GRID = {"drive_amplitude": (0.5, 1.5, 60), "coupling": (0, 0.3, 40)}
SWEEP_STORE = 200000


def fastest_pair(work, floor, rounds=ROUNDS):
    """The fastest round of each, the two taking turns so that a load on the machine
    falls on both alike."""
    best = [float("inf"), float("inf")]
    for _ in range(rounds):
        for k, run in enumerate((work, floor)):
            start = time.perf_counter()
            run()
            best[k] = min(best[k], time.perf_counter() - start)
    return best


def command(program, *args):
    subprocess.run([program, *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def report(name, seconds, floor_seconds, goal):
    ratio = seconds / floor_seconds
    verdict = "ok" if ratio <= goal else "MISSED"
    print(f"{name:8s} {seconds:8.3f} s against {floor_seconds:8.3f} s: ratio {ratio:.3f} "
          f"(goal <= {goal}) {verdict}")
    return ratio <= goal


def main():
    program = os.environ.get("PENDULA_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        sys.exit("PENDULA_PROGRAM must name the pendula program of this build")
    ok = True

    store = 10**7
    python_collect, floor_collect = fastest_pair(
        lambda: pendula.collect(model="ode", store=store),
        lambda: command(program, "collect", "--model", "ode", "--store", str(store),
                        "--no-left", "--no-right", "--quiet"))
    ok &= report("collect", python_collect, floor_collect, 1.2)

    vary = []
    for name, (start, stop, count) in SWEEP_GRID.items():
        vary += ["--vary", f"{name.replace('_', '-')}={start!r}:{stop!r}:{count}"]
    with tempfile.TemporaryDirectory() as directory:
        out = os.path.join(directory, "sweep.csv")
        python_sweep, floor_sweep = fastest_pair(
            lambda: pendula.sweep(vary=SWEEP_GRID, model="ode", measure="lyapunov",
                                  store=SWEEP_STORE),
            lambda: command(program, "sweep", "--model", "ode", *vary, "--measure", "lyapunov",
                            "--store", str(SWEEP_STORE), "-o", out, "-q"))
    ok &= report("sweep", python_sweep, floor_sweep, 1.05)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
