#!/usr/bin/env python3
"""Long lists of images, run by hand.

Makes a folder holding one small page under N names (hard links, so that
every name is a file of its own to the program, as a real list's are) and a
list of them, then reads the list with each program given, as a list file
and streamed on standard input, and prints per program and road the CPU time
(user + system, the fastest of --repeat runs), the peak memory and a hash of
the text written, so that two builds can be compared on the same lists.

Usage: bench/name_lists.py PROGRAM [PROGRAM ...] [--names 10000]
                           [--sample build/release/sample] [--repeat 3]
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile


def run(command, folder, stdin_path):
    """Runs command in folder; returns (exit code, CPU seconds, peak KiB)."""
    with open(stdin_path, "rb") as stdin:
        process = subprocess.Popen(command, cwd=folder, stdin=stdin,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+", help="the programs to compare")
    parser.add_argument("--names", type=int, default=10000, help="names in the list")
    parser.add_argument("--sample", default="build/release/sample",
                        help="the build's sample folder (tiny.png and its language)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per reading; the fastest counts")
    args = parser.parse_args()
    sample = os.path.abspath(args.sample)
    with tempfile.TemporaryDirectory(prefix="name_lists_") as folder:
        page = os.path.join(folder, "page.png")
        with open(os.path.join(sample, "tiny.png"), "rb") as src, open(page, "wb") as dst:
            dst.write(src.read())
        names = []
        for n in range(args.names):
            name = "p%05d.png" % n
            os.link(page, os.path.join(folder, name))
            names.append(name)
        list_path = os.path.join(folder, "pages.lst")
        with open(list_path, "w", encoding="ascii") as f:
            f.write("\n".join(names) + "\n")
        options = ["-l", "tiny", "--oem", "1", "--psm", "6", "--zorvdata-dir", sample]
        roads = {
            "list": (["pages.lst", "out"], os.devnull),
            "streamed": (["-", "out", "-c", "stream_filelist=1"], list_path),
        }
        print("%-40s %-9s %8s %9s  %s" % ("program", "road", "cpu s", "peak KiB", "text hash"))
        for program in args.programs:
            for road, (head, stdin_path) in roads.items():
                best = None
                for _ in range(args.repeat):
                    code, cpu, peak = run([os.path.abspath(program)] + head + options, folder,
                                          stdin_path)
                    if code != 0:
                        print("%s %s: exit %d" % (program, road, code), file=sys.stderr)
                        return 1
                    best = (cpu, peak) if best is None or cpu < best[0] else best
                with open(os.path.join(folder, "out.txt"), "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()[:16]
                print("%-40s %-9s %8.2f %9d  %s" % (program[-40:], road, best[0], best[1], digest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
