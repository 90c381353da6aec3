"""The module carries its own qpdf 12: linked in statically, no libqpdf needed."""

import os
import shutil
import subprocess

import pytest

from vexopdf import _core


def test_qpdf_version_is_the_one_built_against():
    version = _core.qpdf_version()
    assert int(version.split(".")[0]) >= 12
    expected = os.environ.get("ZORV_QPDF_VERSION")
    if expected:
        assert version == expected


def test_module_file_needs_no_libqpdf():
    readelf = shutil.which("readelf")
    if readelf is None:
        pytest.skip("readelf not found")
    out = subprocess.run(
        [readelf, "-d", _core.__file__], capture_output=True, text=True, check=True
    ).stdout
    needed = [line for line in out.splitlines() if "(NEEDED)" in line]
    assert needed, out
    assert not [line for line in needed if "qpdf" in line.lower()], needed


def test_importing_maps_no_libqpdf(run_python):
    # What the loader really brings in: a libqpdf mapped into the process
    # would mean a second qpdf, with its own logger and globals.
    r = run_python(
        "import os, vexopdf._core\n"
        "with open('/proc/self/maps') as f:\n"
        "    paths = {line.split()[-1] for line in f if '/' in line}\n"
        "print(sorted(p for p in paths if 'qpdf' in os.path.basename(p)))\n"
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "[]"


def test_command_line_is_the_same_qpdf(qpdf_exe):
    out = subprocess.run(
        [qpdf_exe, "--version"], capture_output=True, text=True, check=True, timeout=60
    ).stdout
    assert out.splitlines()[0] == "qpdf version " + _core.qpdf_version()
