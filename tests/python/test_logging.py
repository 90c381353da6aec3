"""Routing of qpdf's log into the Python logger "vexopdf._core"."""

import ctypes
import ctypes.util
import logging

import pytest

import vexopdf._core as core

RECORD_CODE = """
import logging
records = []
class Keep(logging.Handler):
    def emit(self, record):
        records.append((record.name, record.levelname, record.getMessage()))
logging.getLogger().addHandler(Keep())
logging.getLogger().setLevel(logging.DEBUG)
import vexopdf._core
print(repr(records))
"""


def test_import_logs_one_info_record(run_python):
    r = run_python(RECORD_CODE)
    assert r.returncode == 0, r.stderr
    assert eval(r.stdout) == [
        ("vexopdf._core", "INFO", "vexopdf C++ to Python logger bridge initialized")
    ]


@pytest.mark.parametrize("text", ["hello", "", "caf\u00e9 \u65e5\u672c", "two\nlines"])
def test_log_info_gives_one_record(caplog, text):
    with caplog.at_level(logging.DEBUG, logger="vexopdf._core"):
        core._test.log_info(text)
    records = [r for r in caplog.records if r.name == "vexopdf._core"]
    assert [(r.levelno, r.getMessage()) for r in records] == [(logging.INFO, text)]


def test_logger_errors_propagate(caplog):
    class Boom(logging.Handler):
        def emit(self, record):
            raise KeyError("from handler")

        def handleError(self, record):
            raise

    logger = logging.getLogger("vexopdf._core")
    handler = Boom()
    logger.addHandler(handler)
    try:
        with caplog.at_level(logging.INFO, logger="vexopdf._core"):
            with pytest.raises(KeyError):
                core._test.log_info("x")
    finally:
        logger.removeHandler(handler)


def qpdf_c_library():
    # The qpdf library the module links, reached through its C interface.
    name = ctypes.util.find_library("qpdf")
    if name is None:
        pytest.skip("libqpdf not found")
    lib = ctypes.CDLL(name)
    lib.qpdf_init.restype = ctypes.c_void_p
    lib.qpdf_read_memory.argtypes = [
        ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulonglong, ctypes.c_char_p
    ]
    lib.qpdf_cleanup.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    return lib


# No cross-reference table at all: qpdf warns while it rebuilds one.
DAMAGED = b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" \
    b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n" \
    b"trailer\n<< /Root 1 0 R >>\nstartxref\n999\n%%EOF\n"


def test_warnings_with_invalid_utf8_are_decoded_with_replacement(caplog):
    lib = qpdf_c_library()
    handle = ctypes.c_void_p(lib.qpdf_init())
    try:
        with caplog.at_level(logging.DEBUG, logger="vexopdf._core"):
            lib.qpdf_read_memory(handle, b"bad\xffname", DAMAGED, len(DAMAGED), None)
    finally:
        lib.qpdf_cleanup(ctypes.byref(handle))
    warnings = [r for r in caplog.records if r.levelno == logging.WARNING]
    assert warnings, [r.getMessage() for r in caplog.records]
    text = "".join(r.getMessage() for r in warnings)
    assert "bad\ufffdname" in text


def test_bridge_is_off_after_exit_hooks(run_python):
    # Exit hooks run last-in first-out: one registered before the import runs
    # after the bridge has been switched off.
    code = (
        "import atexit, logging, sys\n"
        "logging.basicConfig(stream=sys.stdout, level=logging.INFO, format='%(message)s')\n"
        "def late():\n"
        "    vexopdf._core._test.log_info('late')\n"
        "    print('hook ran')\n"
        "atexit.register(late)\n"
        "import vexopdf._core\n"
        "vexopdf._core._test.log_info('early')\n"
    )
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [
        "vexopdf C++ to Python logger bridge initialized", "early", "hook ran"
    ]
