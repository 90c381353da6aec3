#!/usr/bin/env python3
"""The legacy engine's page benchmark, run by hand.

Draws the benchmark pages (build/<type>/bench/make_bench_pages), reads each
with the program and the language data of the build (`--oem 0`) in every
page segmentation mode asked for, and prints per page and mode the CPU time
(user + system, the fastest of --repeat runs), the peak memory and a hash of
the text read. The texts and hashes are kept in the output folder; with
--against DIR the hashes are compared with an earlier run's, so that a speed
change that changes what is read is caught (exit 1).

The clean pages are totalled; the hard ones (the rough scan, the page beside
a photograph and the 10000-pixel page) are shown against the clean page they
were made from: the rough scan's CPU over the clean Roman page's, and the
large page's CPU and memory per word over the Roman page's.

Usage: bench/legacy_pages.py [--build build/release] [--out DIR]
                             [--psm 3 6] [--repeat 1] [--against DIR]
                             [--drawer PATH] [--pages NAME ...]
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

# Pages not in the clean total, and the clean page each is compared with.
HARD_PAGES = {"rough_300": "roman_300", "photo_300": None, "large_300": "roman_300"}


def run(command):
    """Runs command; returns (exit code, stdout bytes, CPU seconds, peak KiB)."""
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        out.seek(0)
        text = out.read()
    code = os.waitstatus_to_exitcode(status)
    return code, text, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def read_hashes(path):
    hashes = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            name, digest = line.split()
            hashes[name] = digest
    return hashes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release", help="the build folder")
    parser.add_argument("--out", default=None, help="where pages, texts and hashes go")
    parser.add_argument("--psm", type=int, nargs="+", default=[3, 6])
    parser.add_argument("--repeat", type=int, default=1, help="runs per reading; the fastest counts")
    parser.add_argument("--against", default=None, help="an earlier run's output folder")
    parser.add_argument("--drawer", default=None,
                        help="another build's make_bench_pages (to read new pages with an old build)")
    parser.add_argument("--pages", nargs="+", default=None, help="only these pages")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    program = os.path.join(build, "zorvangel")
    drawer = os.path.abspath(args.drawer or os.path.join(build, "bench", "make_bench_pages"))
    data = os.path.join(build, "zorvdata")
    for path in (program, drawer, os.path.join(data, "eng.traineddata")):
        if not os.path.exists(path):
            sys.exit(f"legacy_pages: {path} is missing: build the project first")
    out = os.path.abspath(args.out or os.path.join(build, "bench", "legacy_pages"))
    pages_dir = os.path.join(out, "pages")
    texts_dir = os.path.join(out, "texts")
    os.makedirs(pages_dir, exist_ok=True)
    os.makedirs(texts_dir, exist_ok=True)
    if subprocess.run([drawer, pages_dir]).returncode != 0:
        sys.exit("legacy_pages: the pages could not be drawn")
    pages = sorted(name[:-4] for name in os.listdir(pages_dir) if name.endswith(".png"))
    if args.pages:
        unknown = sorted(set(args.pages) - set(pages))
        if unknown:
            sys.exit("legacy_pages: no such page: " + " ".join(unknown))
        pages = [page for page in pages if page in args.pages]

    earlier = None
    if args.against:
        earlier = read_hashes(os.path.join(args.against, "hashes.txt"))

    hashes = {}
    results = {}
    totals = {psm: 0.0 for psm in args.psm}
    differing = []
    print(f"{'page':<18}{'psm':>4}{'cpu s':>9}{'peak MiB':>10}  hash")
    for page in pages:
        image = os.path.join(pages_dir, page + ".png")
        for psm in args.psm:
            best = None
            text = b""
            peak = 0
            for _ in range(max(1, args.repeat)):
                code, text, cpu, peak_kib = run(
                    [program, image, "stdout", "--oem", "0", "--psm", str(psm),
                     "--zorvdata-dir", data])
                if code != 0:
                    sys.exit(f"legacy_pages: {page} in --psm {psm} exited with {code}")
                best = cpu if best is None else min(best, cpu)
                peak = max(peak, peak_kib)
            name = f"{page}_psm{psm}"
            digest = hashlib.sha256(text).hexdigest()[:16]
            hashes[name] = digest
            with open(os.path.join(texts_dir, name + ".txt"), "wb") as f:
                f.write(text)
            if page not in HARD_PAGES:
                totals[psm] += best
            results[(page, psm)] = (best, peak, len(text.split()))
            mark = ""
            if earlier is not None and name not in earlier:
                mark = "  new"
            elif earlier is not None and earlier[name] != digest:
                differing.append(name)
                mark = "  DIFFERS"
            print(f"{page:<18}{psm:>4}{best:>9.2f}{peak / 1024:>10.1f}  {digest}{mark}")
    for psm in args.psm:
        print(f"total cpu of the clean pages, --psm {psm}: {totals[psm]:.2f} s")
    for (page, psm), (cpu, peak, words) in sorted(results.items()):
        clean = HARD_PAGES.get(page)
        if clean is None or (clean, psm) not in results:
            continue
        clean_cpu, clean_peak, clean_words = results[(clean, psm)]
        line = f"{page} against {clean}, --psm {psm}: cpu {cpu / max(clean_cpu, 1e-3):.1f}x"
        if words > 0 and clean_words > 0:
            per_word = (cpu / words) / max(clean_cpu / clean_words, 1e-6)
            line += f", cpu per word {per_word:.2f}x ({words} words against {clean_words})"
        line += f", peak {peak / max(clean_peak, 1):.1f}x"
        print(line)
    with open(os.path.join(out, "hashes.txt"), "w", encoding="ascii") as f:
        for name in sorted(hashes):
            f.write(f"{name} {hashes[name]}\n")
    print(f"texts and hashes in {out}")
    if earlier is not None:
        # A reading the earlier run made is missing when its page is no
        # longer drawn; pages and modes left out on purpose are not.
        def asked(name):
            page, _, psm = name.rpartition("_psm")
            return ((args.pages is None or page in args.pages) and psm.isdigit()
                    and int(psm) in args.psm)

        missing = sorted(name for name in set(earlier) - set(hashes) if asked(name))
        if differing or missing:
            print("output differs from " + args.against + ": " + " ".join(differing + missing))
            return 1
        print("every text is the same as in " + args.against)
    return 0


if __name__ == "__main__":
    sys.exit(main())
