"""The module carries its own qpdf 12: linked in statically, no libqpdf needed,
and kept its own when another libqpdf is in the process."""

import ctypes.util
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


def test_exports_only_the_entry_point():
    # Any other exported symbol could be bound to another library of the same
    # name in the process; qpdf's would make the module call that qpdf.
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm not found")
    out = subprocess.run(
        [nm, "-D", "--defined-only", "--format=posix", _core.__file__],
        capture_output=True, text=True, check=True,
    ).stdout
    names = sorted(line.split()[0] for line in out.splitlines() if line.strip())
    assert names == ["PyInit__core"], names


# Another libqpdf loaded globally first, as another library of the process
# (or an embedding program) would: the module must still call its own.
OTHER_QPDF_CODE = """
import ctypes, io
# Already there when preloaded; loading it again only finds it.
other = ctypes.CDLL({library!r}, mode=ctypes.RTLD_GLOBAL)
other.qpdf_get_qpdf_version.restype = ctypes.c_char_p
import vexopdf._core as core
from conftest import make_pdf, page_objects
with open({path!r}, "wb") as f:
    f.write(make_pdf(page_objects(2)))
pdf = core.Pdf._open(open({path!r}, "rb"), closing_stream=True)
pdf.Root.Edited = 42
out = io.BytesIO()
pdf._save(out)
again = core.Pdf._open(io.BytesIO(out.getvalue()))
print(other.qpdf_get_qpdf_version().decode())
print(core.qpdf_version())
print(int(again.Root.Edited), int(again.Root.Pages.Count))
"""


@pytest.mark.parametrize("how", ["loaded_globally", "preloaded"])
def test_another_libqpdf_in_the_process_is_left_alone(run_python, tmp_path, how):
    library = ctypes.util.find_library("qpdf")
    if library is None:
        pytest.skip("no system libqpdf to load beside the module (Debian: libqpdf29)")
    env = {}
    if how == "preloaded":
        preloaded = os.environ.get("LD_PRELOAD", "")
        if "libasan" in preloaded:
            # With both preloaded even ls hangs at start, before any code of
            # the module runs: the pair does not start up together.
            pytest.skip("a libqpdf cannot be preloaded beside the address sanitizer runtime")
        env["LD_PRELOAD"] = ":".join(filter(None, [preloaded, library]))
    code = OTHER_QPDF_CODE.format(library=library, path=str(tmp_path / "in.pdf"))
    r = run_python(code, env_update=env)
    assert r.returncode == 0, (r.returncode, r.stderr)
    other_version, own_version, edited = r.stdout.splitlines()
    assert other_version  # the other library really is loaded and answers
    assert own_version == _core.qpdf_version()
    expected = os.environ.get("ZORV_QPDF_VERSION")
    if expected:
        assert own_version == expected
    assert edited == "42 2"
