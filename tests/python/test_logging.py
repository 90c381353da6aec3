"""Routing of qpdf's log into the Python logger "vexopdf._core"."""

import ctypes
import logging
import os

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


class ModuleQpdf:
    """A document of the qpdf linked into the module file, driven below the
    module through its exported C++ symbols: the module's own default logger
    is then the one a read warns through (any other libqpdf has its own)."""

    # Far more than a QPDF object takes (one pointer to its members).
    STORAGE = 4096

    def __init__(self):
        lib = ctypes.CDLL(core.__file__)
        self._construct = lib._ZN4QPDFC1Ev
        self._construct.argtypes = [ctypes.c_void_p]
        self._destroy = lib._ZN4QPDFD1Ev
        self._destroy.argtypes = [ctypes.c_void_p]
        self._read = lib._ZN4QPDF17processMemoryFileEPKcS1_mS1_
        self._read.argtypes = [
            ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p
        ]
        self._storage = ctypes.create_string_buffer(self.STORAGE)
        self._construct(self._storage)

    def read_memory(self, description, data):
        self._read(self._storage, description, data, len(data), None)

    def close(self):
        self._destroy(self._storage)


# No cross-reference table at all: qpdf warns while it rebuilds one (and
# needs a page to find to call the recovery a success).
DAMAGED = b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" \
    b"2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n" \
    b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>\nendobj\n" \
    b"trailer\n<< /Root 1 0 R >>\nstartxref\n999\n%%EOF\n"


def test_warnings_with_invalid_utf8_are_decoded_with_replacement(caplog):
    qpdf = ModuleQpdf()
    try:
        with caplog.at_level(logging.DEBUG, logger="vexopdf._core"):
            qpdf.read_memory(b"bad\xffname", DAMAGED)
    finally:
        qpdf.close()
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


# A stream whose Flate data is cut off: qpdf warns about it from inside its
# own handler of the decoding pipeline.
CUT_OFF_FLATE_CODE = """
import io, logging, zlib
import vexopdf._core as core
from conftest import make_pdf, stream_object
data = zlib.compress(b"BT /F1 12 Tf ET " * 50)
data = data[: len(data) // 2]
pdf = core.Pdf._open(io.BytesIO(make_pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R /Data 3 0 R >>",
    2: b"<< /Type /Pages /Kids [ ] /Count 0 >>",
    3: stream_object(data, b"/Filter /FlateDecode "),
})), suppress_warnings=False)
logging.getLogger("vexopdf._core").warning = %s
try:
    %s
except %s as e:
    print("raised", e)
"""

# Logger methods that are not Python code: their errors carry no traceback.
C_CODE_LOGGERS = {
    "int()": ("int", "ValueError"),
    "dict lookup": ("{}.__getitem__", "KeyError"),
}
READS = {
    "read_bytes": "pdf.get_object(3, 0).read_bytes()",
    "decode all": "pdf._decode_all_streams_and_discard()",
}


@pytest.mark.parametrize("read", list(READS))
@pytest.mark.parametrize("method", list(C_CODE_LOGGERS))
def test_logger_errors_without_traceback_reach_the_caller(run_python, method, read):
    code, error = C_CODE_LOGGERS[method]
    here = os.path.dirname(os.path.abspath(__file__))
    r = run_python(
        CUT_OFF_FLATE_CODE % (code, READS[read], error),
        env_update={"PYTHONPATH": here + os.pathsep + os.environ.get("PYTHONPATH", "")},
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("raised "), r.stdout
