"""The module is one stable-ABI file that every 3.12+ interpreter imports."""

import os
import subprocess
import sys

import pytest

from vexopdf import _core

# Runs in another interpreter: a little of everything the module sets up at
# import, so a symbol that interpreter lacks or a layout it disagrees with
# shows here rather than in a user's program.
SMOKE = r"""
import sys, threading
from decimal import Decimal
from vexopdf import _core
assert _core.__file__.endswith("_core.abi3.so"), _core.__file__
pdf = _core.Pdf.new(conversion_mode="explicit")
assert repr(pdf) == "<vexopdf.Pdf description='empty PDF'>", repr(pdf)
arr = _core._new_array([1, Decimal("1.50"), "t", b"b", None, {"/K": True}])
assert repr(arr).startswith("vexopdf.Array("), repr(arr)
assert _core._new_integer(5) == 5
try:
    _core._test.fopen_nonexistent_file()
except FileNotFoundError:
    pass
else:
    raise AssertionError("no OSError")
try:
    _core._new_array([float("nan")])
except ValueError as e:
    assert str(e) == "Can't convert NaN or Infinity to PDF real number"
pdf._acquire_lock()
t = threading.Thread(target=lambda: _core._new_array([pdf.Root]))
t.start()
t.join(0.2)
assert t.is_alive()
pdf._release_lock()
t.join()
print("ok", "%d.%d" % sys.version_info[:2])
"""


def other_pythons():
    listed = os.environ.get("ZORV_OTHER_PYTHONS", "")
    return [p for p in listed.split(os.pathsep) if p]


def test_module_file_is_the_stable_abi_one():
    assert os.path.basename(_core.__file__) == "_core.abi3.so"


@pytest.mark.parametrize("python", other_pythons() or [None])
def test_imports_under_the_other_interpreters(python):
    if python is None:
        pytest.skip("no other Python 3.12+ interpreter on this machine")
    result = subprocess.run(
        [python, "-c", SMOKE], env=dict(os.environ), capture_output=True, text=True, timeout=120
    )
    assert result.returncode == 0, result.stderr
    version = result.stdout.split()[-1]
    assert version != "%d.%d" % sys.version_info[:2]
