"""Opening and saving a large PDF through every path of vexopdf._core, against
the qpdf command line (qpdf in.pdf out.pdf) on the same file. Run by hand
(scripts/bench-qpdf module builds the fixture and runs this).

    pdf_open_save.py QPDF FIXTURE ROUNDS [--compare PYTHONPATH]

Each round runs every path once, each in a process of its own, in turn, so
that load on a shared machine falls on all alike. For each path it prints the
median wall and CPU time of open + save inside the process and of the whole
process (interpreter start and import included), the CPU times as a ratio to
the command line's process, and the peak resident memory of the process
(from the rusage of the child) against the command line's. It also counts the
Python stream calls one open + save through a BytesIO makes, and gives the
calls per CPU second of the BytesIO path.

--compare runs the module paths a second time with another build of the
package first on the Python path (an older build, say), in the same rounds.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

# One open + save, run in a child process; prints the seconds it took.
CHILD = r"""
import io, sys, time
from vexopdf import _core
path, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(src, "rb").read() if path == "bytesio" else None
start = time.perf_counter()
cpu = time.process_time()
if path == "bytesio":
    pdf = _core.Pdf._open(io.BytesIO(data))
    out = io.BytesIO()
    pdf._save(out)
else:
    with open(src, "rb") as f:
        if path == "default":
            pdf = _core.Pdf._open(f)
        elif path == "descriptor":
            pdf = _core.Pdf._open(f, closing_stream=True)
        else:
            pdf = _core.Pdf._open(f, access_mode=_core.AccessMode.mmap)
        with open(dst, "wb") as out:
            pdf._save(out)
del pdf
print(time.perf_counter() - start, time.process_time() - cpu)
"""

# Counts the stream calls of one open + save through BytesIO objects.
COUNT = r"""
import collections, io, sys
from vexopdf import _core

class Counted:
    def __init__(self, inner, calls):
        self.inner, self.calls = inner, calls
    def __getattr__(self, name):
        attr = getattr(self.inner, name)
        if name not in ("tell", "seek", "readinto", "write"):
            return attr
        def counted(*args):
            self.calls[name] += 1
            return attr(*args)
        return counted

calls = collections.Counter()
pdf = _core.Pdf._open(Counted(io.BytesIO(open(sys.argv[1], "rb").read()), calls))
opened = dict(calls)
pdf._save(Counted(io.BytesIO(), calls))
print(sum(calls.values()), " ".join(f"{k}={v}" for k, v in sorted(calls.items())),
      "| open only:", " ".join(f"{k}={v}" for k, v in sorted(opened.items())))
"""

PATHS = [
    ("default", "default stream (AccessMode.default)"),
    ("descriptor", "file descriptor (closing_stream)"),
    ("mmap", "memory map (AccessMode.mmap)"),
    ("bytesio", "BytesIO in and out"),
]


class Child(subprocess.Popen):
    """A Popen that keeps the rusage of its process when it reaps it."""

    maxrss_kib = 0
    cpu_seconds = 0.0

    def _try_wait(self, wait_flags):
        try:
            pid, status, usage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            return (self.pid, 0)
        if pid == self.pid:
            self.maxrss_kib = usage.ru_maxrss
            self.cpu_seconds = usage.ru_utime + usage.ru_stime
        return (pid, status)


def run_child(argv, env):
    """Runs one process: its wall and CPU seconds, its output and its peak RSS
    in KiB."""
    start = time.perf_counter()
    proc = Child(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate()
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed: {err.decode(errors='replace')}")
    return wall, proc.cpu_seconds, out.decode(), proc.maxrss_kib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qpdf")
    parser.add_argument("fixture")
    parser.add_argument("rounds", type=int)
    parser.add_argument("--compare", help="PYTHONPATH of another build of the package")
    args = parser.parse_args()

    builds = [("", os.environ.get("PYTHONPATH", ""))]
    if args.compare:
        builds.append((" [compare]", args.compare))
    with tempfile.TemporaryDirectory() as tmp:
        dst = os.path.join(tmp, "out.pdf")
        cases = [("qpdf command line", [args.qpdf, args.fixture, dst], os.environ.copy())]
        for suffix, pythonpath in builds:
            env = dict(os.environ, PYTHONPATH=pythonpath)
            for key, label in PATHS:
                argv = [sys.executable, "-c", CHILD, key, args.fixture, dst]
                cases.append((label + suffix, argv, env))

        names = [name for name, _, _ in cases]
        inside = {name: [] for name in names}  # (wall, CPU) of open + save
        whole = {name: [] for name in names}  # (wall, CPU) of the process
        peak = {name: [] for name in names}
        for _ in range(args.rounds):
            for name, argv, env in cases:
                wall, cpu, out, rss = run_child(argv, env)
                whole[name].append((wall, cpu))
                peak[name].append(rss)
                if out.strip():
                    inside[name].append(tuple(float(x) for x in out.split()))

        def median(values, i):
            return statistics.median(v[i] for v in values)

        cli = "qpdf command line"
        cli_wall, cli_cpu = median(whole[cli], 0), median(whole[cli], 1)
        cli_rss = statistics.median(peak[cli])
        print(f"fixture {args.fixture}: {os.path.getsize(args.fixture)} bytes; "
              f"medians of {args.rounds} rounds; ratios to the command line's process")
        print("(CPU time is user + system; on a loaded machine it is the steadier figure)")
        print(f"{'path':46} {'open+save':^21} {'whole process':^21} {'peak memory':^13}")
        print(f"{'':46} {'wall ms':>8} {'CPU ms':>6} {'/qpdf':>5} {'wall ms':>8} {'CPU ms':>6} "
              f"{'/qpdf':>5} {'MiB':>6} {'/qpdf':>6}")
        for name in names:
            rss = statistics.median(peak[name])
            if inside[name]:
                iw, ic = median(inside[name], 0), median(inside[name], 1)
                in_text = f"{iw * 1000:8.1f} {ic * 1000:6.0f} {ic / cli_cpu:5.2f}"
            else:
                in_text = f"{'-':>8} {'-':>6} {'-':>5}"
            ww, wc = median(whole[name], 0), median(whole[name], 1)
            print(f"{name:46} {in_text} {ww * 1000:8.1f} {wc * 1000:6.0f} {wc / cli_cpu:5.2f} "
                  f"{rss / 1024:6.1f} {rss / cli_rss:6.2f}")

        for suffix, pythonpath in builds:
            env = dict(os.environ, PYTHONPATH=pythonpath)
            _, _, out, _ = run_child([sys.executable, "-c", COUNT, args.fixture], env)
            total = int(out.split()[0])
            seconds = median(inside["BytesIO in and out" + suffix], 1)
            print(f"stream calls of one open + save{suffix}: {out.strip()}")
            print(f"  {total / seconds:,.0f} calls per CPU second through BytesIO{suffix}")


if __name__ == "__main__":
    main()
