"""Routing of qpdf's log into the Python logger "vexopdf._core"."""

import io
import logging
import os

import pytest

from conftest import make_pdf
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


# A hex string with a byte that is not UTF-8: qpdf's warning about it quotes
# the byte as it stands.
NOT_UTF8_HEX = {
    1: b"<< /Type /Catalog /Pages 2 0 R /X <4\xff1> >>",
    2: b"<< /Type /Pages /Kids [ ] /Count 0 >>",
}


def test_warnings_with_invalid_utf8_are_decoded_with_replacement(caplog):
    with caplog.at_level(logging.DEBUG, logger="vexopdf._core"):
        core.Pdf._open(io.BytesIO(make_pdf(NOT_UTF8_HEX)), suppress_warnings=False)
    warnings = [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]
    assert "invalid character (\ufffd) in hexstring" in "".join(warnings), warnings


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
