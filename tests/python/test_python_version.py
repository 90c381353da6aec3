"""The package refuses an interpreter older than the native module needs,
before it loads the module."""

import os
import shutil
import subprocess
import sys

import pytest

import vexopdf

MESSAGE = r"vexopdf needs Python 3\.12 or later; this is Python "


@pytest.mark.parametrize(
    "version, running",
    [
        ((3, 11, 7, "final", 0), "3.11.7"),
        ((3, 8, 0), "3.8.0"),
        ((2, 7, 18, "final", 0), "2.7.18"),
    ],
)
def test_an_older_python_is_refused_with_its_version(version, running):
    with pytest.raises(ImportError, match=MESSAGE + running.replace(".", r"\.") + "$"):
        vexopdf._check_python(version)


@pytest.mark.parametrize("version", [(3, 12, 0, "final", 0), (3, 13, 1), (4, 0, 0)])
def test_python_3_12_and_later_pass(version):
    vexopdf._check_python(version)


def test_the_running_python_passes():
    vexopdf._check_python(sys.version_info)


def test_importing_under_python_3_11_says_why():
    exe = shutil.which("python3.11")
    if exe is None:
        pytest.skip("no python3.11 on PATH")
    probe = subprocess.run([exe, "-c", "import sys; print(sys.version_info[:2] == (3, 11))"],
                           capture_output=True, text=True, timeout=120)
    if probe.stdout.strip() != "True":
        pytest.skip("python3.11 on PATH does not run Python 3.11")
    package_dir = os.path.dirname(os.path.dirname(vexopdf.__file__))
    env = dict(os.environ, PYTHONPATH=package_dir)
    result = subprocess.run([exe, "-c", "import vexopdf"], capture_output=True, text=True,
                            env=env, timeout=120)
    assert result.returncode != 0
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: vexopdf needs Python 3.12 or later; this is Python 3.11.")
    assert "undefined symbol" not in result.stderr
