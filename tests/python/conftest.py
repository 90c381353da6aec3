"""Shared helpers of the vexopdf._core tests."""

import os
import subprocess
import sys

import pytest


def run_python(code, env_update=None, env_remove=()):
    """Runs code in a fresh interpreter with this test's environment."""
    env = dict(os.environ)
    for name in env_remove:
        env.pop(name, None)
    env.update(env_update or {})
    return subprocess.run(
        [sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=120
    )


@pytest.fixture(name="run_python")
def run_python_fixture():
    return run_python


@pytest.fixture(name="qpdf_exe")
def qpdf_exe_fixture():
    """The qpdf command line of the qpdf the module is built against."""
    exe = os.environ.get("ZORV_QPDF_EXE", "")
    if not exe:
        pytest.skip("ZORV_QPDF_EXE is not set (run the tests through ctest)")
    assert os.access(exe, os.X_OK), exe
    return exe
