#!/usr/bin/python3
"""Times scrivlet's page workers on one long document: paired runs of
"jobs 1" and "jobs N" (N = 2, 4, 8; the order within a pair alternating),
the text to /dev/null, with wall time and CPU time (user + system, workers
included) per run; prints the medians and the speed-up of each N.

    /usr/bin/python3 bench/time_jobs.py DOCUMENT [SCRIVLET] [--pairs K]

DOCUMENT is, for example, what bench/make_long_document.sh makes; SCRIVLET
defaults to build/scrivlet; K pairs per N (default 7). Not part of the tests.
"""

import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    pairs = 7
    if "--pairs" in sys.argv:
        pairs = int(sys.argv[sys.argv.index("--pairs") + 1])
        args = [a for a in args if a != str(pairs)]
    if not args:
        print(__doc__)
        return 2
    doc = args[0]
    scrivlet = args[1] if len(args) > 1 else os.path.join(HERE, "..", "build", "scrivlet")
    homes = {}
    with tempfile.TemporaryDirectory() as tmp:
        for n in (1, 2, 4, 8):
            homes[n] = os.path.join(tmp, "jobs%d" % n)
            os.mkdir(homes[n])
            with open(os.path.join(homes[n], ".vellixrc"), "w") as f:
                f.write("jobs %d\n" % n)

        def run(n):
            env = dict(os.environ, HOME=homes[n])
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.monotonic()
            subprocess.run([scrivlet, doc, "/dev/null"], env=env, check=True)
            wall = time.monotonic() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
            return wall, cpu

        results = {1: [], 2: [], 4: [], 8: []}
        for n in (2, 4, 8):
            for i in range(pairs):
                for j in ((1, n) if i % 2 == 0 else (n, 1)):
                    results[j].append(run(j))
    one = statistics.median(w for w, _ in results[1])
    print("%5s %12s %12s %12s %8s" % ("jobs", "wall (med)", "wall (min)", "CPU (med)", "speed-up"))
    for n in (1, 2, 4, 8):
        walls = [w for w, _ in results[n]]
        cpus = [c for _, c in results[n]]
        print("%5d %10.3f s %10.3f s %10.3f s %7.2fx" % (
            n, statistics.median(walls), min(walls), statistics.median(cpus),
            one / statistics.median(walls)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
