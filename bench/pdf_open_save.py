"""Opening and saving a large PDF through vexopdf._core against the qpdf
command line (qpdf in.pdf out.pdf). Run by hand through scripts/bench-qpdf
module; prints the medians and their ratio."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from vexopdf import _core


def module_round(src, dst, mode, closing):
    with open(src, "rb") as f:
        pdf = _core.Pdf._open(f, access_mode=mode, closing_stream=closing)
        with open(dst, "wb") as out:
            pdf._save(out)
        del pdf


def cli_round(qpdf, src, dst):
    subprocess.run([qpdf, src, dst], check=True)


def median_ms(fn, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def main():
    qpdf, src, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with tempfile.TemporaryDirectory() as tmp:
        dst = os.path.join(tmp, "out.pdf")
        cases = [
            ("module, descriptor", lambda: module_round(src, dst, _core.AccessMode.stream, True)),
            ("module, memory map", lambda: module_round(src, dst, _core.AccessMode.mmap, False)),
            ("module, Python stream", lambda: module_round(src, dst, _core.AccessMode.stream, False)),
            ("qpdf command line", lambda: cli_round(qpdf, src, dst)),
        ]
        results = {name: [] for name, _ in cases}
        # Turns alternate so that load on a shared machine falls on all alike.
        for _ in range(3):
            for name, fn in cases:
                results[name].append(median_ms(fn, rounds))
        peer = statistics.median(results["qpdf command line"])
        print(f"{'open + save':24} {'median ms':>10} {'/ qpdf':>8}")
        for name, _ in cases:
            m = statistics.median(results[name])
            print(f"{name:24} {m:10.1f} {m / peer:8.2f}")


if __name__ == "__main__":
    main()
