"""Module body, module settings, exception classes and the exception translator."""

import errno
import os
import threading
from decimal import Decimal

import pytest

import vexopdf._core as core


def test_module_attributes():
    assert core.__name__ == "vexopdf._core"
    assert core.__doc__ == "vexopdf provides a Pythonic interface for qpdf"
    assert core.__threading__ == "gil"
    assert core._test.__doc__ == "vexopdf._core test functions"
    major, minor, patch = (int(x) for x in core.qpdf_version().split("."))
    assert major >= 12
    assert core._test.fopen_nonexistent_file.__doc__.endswith(
        "Used to test that C++ system error -> Python exception propagation works.")
    assert core._test.log_info.__doc__.endswith(
        "Used to test routing of qpdf's logger to Python logging.")


@pytest.mark.parametrize(
    "call",
    [
        lambda: core.set_decimal_precision(prec=15),
        lambda: core.set_access_default_mmap(mmap=False),
        lambda: core._set_explicit_conversion_mode(value=False),
        lambda: core.set_flate_compression_level(level=-1),
        lambda: core._translate_qpdf_logic_error(msg="QPDF"),
    ],
)
def test_positional_only_functions_refuse_keywords(call):
    with pytest.raises(TypeError):
        call()


EXCEPTION_BASES = [
    ("VexopdfError", (Exception,)),
    ("PdfError", (core.VexopdfError,)),
    ("ReferenceCycleError", (core.PdfError,)),
    ("PasswordError", (core.VexopdfError,)),
    ("DataDecodingError", (core.PdfError,)),
    ("JobUsageError", (core.VexopdfError,)),
    ("ForeignObjectError", (core.VexopdfError,)),
    ("DeletedObjectError", (core.VexopdfError,)),
    ("QpdfRuntimeError", (core.VexopdfError, RuntimeError)),
]


@pytest.mark.parametrize("name, bases", EXCEPTION_BASES)
def test_exception_classes(name, bases):
    cls = getattr(core, name)
    assert cls.__bases__ == bases
    assert cls.__module__ == "vexopdf._core"
    assert cls.__qualname__ == name


def test_password_error_is_not_a_pdf_error():
    assert not issubclass(core.PasswordError, core.PdfError)
    assert issubclass(core.QpdfRuntimeError, RuntimeError)


def test_system_error_becomes_oserror():
    with pytest.raises(FileNotFoundError) as info:
        core._test.fopen_nonexistent_file()
    assert info.value.errno == errno.ENOENT
    assert "does_not_exist__42" in info.value.filename


def test_first_decimal_precision_is_15(run_python):
    r = run_python(
        "import vexopdf._core as c\n"
        "print(c.get_decimal_precision(), c.set_decimal_precision(7), c.get_decimal_precision())"
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["15", "15", "7"]


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_decimal_precision_range():
    old = core.set_decimal_precision(2**32 - 1)
    try:
        assert core.get_decimal_precision() == 2**32 - 1
        for bad in (-1, 2**32, 1.5, "3", b"3", Decimal(3)):
            with pytest.raises(TypeError):
                core.set_decimal_precision(bad)
        assert core.get_decimal_precision() == 2**32 - 1
        # Objects with __index__ convert.
        assert core.set_decimal_precision(Index(12)) == 2**32 - 1
        assert core.get_decimal_precision() == 12
    finally:
        core.set_decimal_precision(old)


@pytest.mark.parametrize(
    "getter, setter",
    [
        (core.get_access_default_mmap, core.set_access_default_mmap),
        (core._get_explicit_conversion_mode, core._set_explicit_conversion_mode),
    ],
)
def test_bool_settings_swap_and_refuse_ints(getter, setter):
    start = getter()
    assert start is False
    try:
        assert setter(True) is False
        assert getter() is True
        assert setter(True) is True
        for bad in (1, 0, None, "yes"):
            with pytest.raises(TypeError):
                setter(bad)
        assert getter() is True
    finally:
        setter(start)


def test_effective_mode_layers():
    """The thread's pushed mode, then the document's, then the process default."""
    explicit_pdf = core.Pdf.new(conversion_mode="explicit")
    implicit_pdf = core.Pdf.new(conversion_mode="implicit")
    unset_pdf = core.Pdf.new()
    assert core._get_effective_explicit_mode() is False
    assert core._get_effective_explicit_mode_for(explicit_pdf) is True
    assert core._get_effective_explicit_mode_for(implicit_pdf) is False
    assert core._get_effective_explicit_mode_for(unset_pdf) is False

    core._set_explicit_conversion_mode(True)
    try:
        assert core._get_effective_explicit_mode() is True
        assert core._get_effective_explicit_mode_for(unset_pdf) is True
        assert core._get_effective_explicit_mode_for(implicit_pdf) is False
    finally:
        core._set_explicit_conversion_mode(False)

    token = core._push_thread_conversion_mode(False)
    try:
        assert core._get_effective_explicit_mode_for(explicit_pdf) is False
    finally:
        core._pop_thread_conversion_mode(token)
    assert core._get_effective_explicit_mode_for(explicit_pdf) is True
    with pytest.raises(TypeError):
        core._get_effective_explicit_mode_for(object())


def test_thread_mode_stack():
    t1 = core._push_thread_conversion_mode(explicit=True)
    t2 = core._push_thread_conversion_mode(False)
    try:
        assert t2 == t1 + 1
        assert core._get_effective_explicit_mode() is False
        core._pop_thread_conversion_mode(t2 + 1000)  # unknown: no change
        assert core._get_effective_explicit_mode() is False
        core._pop_thread_conversion_mode(t1)  # a lower entry: the top stays
        assert core._get_effective_explicit_mode() is False
        core._pop_thread_conversion_mode(t2)
        assert core._get_effective_explicit_mode() is False
        t3 = core._push_thread_conversion_mode(True)
        assert t3 == t2 + 1
        assert core._get_effective_explicit_mode() is True
        core._pop_thread_conversion_mode(token=t3)
    finally:
        for t in (t1, t2):
            core._pop_thread_conversion_mode(t)
    with pytest.raises(TypeError):
        core._push_thread_conversion_mode(1)
    with pytest.raises(TypeError):
        core._pop_thread_conversion_mode(-1)


def test_thread_modes_are_per_thread():
    seen = {}
    token = core._push_thread_conversion_mode(True)
    try:

        def other():
            seen["before"] = core._get_effective_explicit_mode()
            seen["token"] = core._push_thread_conversion_mode(True)
            seen["after"] = core._get_effective_explicit_mode()

        # The stack is thread-local and dies with its thread; a fresh thread
        # numbers its tokens from 0.
        th = threading.Thread(target=other)
        th.start()
        th.join()
        assert seen == {"before": False, "token": 0, "after": True}
        assert core._get_effective_explicit_mode() is True
    finally:
        core._pop_thread_conversion_mode(token)


def test_flate_compression_level():
    try:
        assert core.set_flate_compression_level(9) == 9
        assert core.set_flate_compression_level(0) == 0
        assert core.set_flate_compression_level(Index(5)) == 5
        for bad in (10, -2, 2**40):
            with pytest.raises(ValueError if bad < 2**31 else TypeError) as info:
                core.set_flate_compression_level(bad)
            if bad < 2**31:
                assert str(info.value) == (
                    "Flate compression level must be between 0 and 9 (or -1)")
        for bad in ("5", 5.0):
            with pytest.raises(TypeError):
                core.set_flate_compression_level(bad)
    finally:
        assert core.set_flate_compression_level(-1) == -1


QPDF_GLOBALS = [
    "limit_errors", "default_limits", "dct_throw_on_corrupt_data", "doc_max_warnings",
    "parser_max_nesting", "parser_max_errors", "parser_max_container_size",
    "parser_max_container_size_damaged", "max_stream_filters", "dct_max_memory",
    "dct_max_progressive_scans", "flate_max_memory", "png_max_memory",
    "run_length_max_memory", "tiff_max_memory",
]
# Whether the qpdf the module was built against has the global-parameter
# interface, as the build found it.
QPDF_HAS_GLOBALS = os.environ.get("ZORV_QPDF_GLOBAL_PARAMS") == "1"


@pytest.mark.parametrize("name", ["nonsense", "Limit_errors", "limit_errors ", ""])
def test_unknown_qpdf_global(name):
    for call in (lambda: core._get_qpdf_global(name), lambda: core._set_qpdf_global(name, 1)):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == "unknown qpdf global parameter: " + name


def test_limit_errors_is_read_only():
    with pytest.raises(ValueError) as info:
        core._set_qpdf_global("limit_errors", 0)
    assert str(info.value) == "limit_errors is read-only"
    if QPDF_HAS_GLOBALS:
        assert isinstance(core._get_qpdf_global("limit_errors"), int)


@pytest.mark.skipif(QPDF_HAS_GLOBALS, reason="qpdf has a global-parameter interface")
@pytest.mark.parametrize("name", QPDF_GLOBALS)
def test_qpdf_without_globals_rejects_every_parameter(name):
    with pytest.raises(ValueError) as info:
        core._get_qpdf_global(name=name)
    assert str(info.value) == "qpdf rejected global parameter: " + name
    if name != "limit_errors":
        with pytest.raises(ValueError) as info:
            core._set_qpdf_global(name, value=5)
        assert str(info.value) == "qpdf rejected global parameter: " + name


def test_qpdf_global_value_is_uint32():
    for bad in (-1, 2**32, "1"):
        with pytest.raises(TypeError):
            core._set_qpdf_global("max_stream_filters", bad)


@pytest.mark.parametrize(
    "text, unknown, expected",
    [
        ("plain", b"?", (True, b"plain")),
        ("\u20ac \u2022", b"?", (True, b"\xa0 \x80")),  # euro sign and bullet exist
        ("a\u65e5b", b"XY", (False, b"aXb")),  # the first byte replaces
        ("a\u65e5b", b"", (False, b"a?b")),  # empty: a question mark
        ("", b"", (True, b"")),
    ],
)
def test_utf8_to_pdf_doc(text, unknown, expected):
    assert core.utf8_to_pdf_doc(text, unknown) == expected


def test_pdf_doc_to_utf8_and_positional_only():
    assert core.pdf_doc_to_utf8(b"\xa0 \x80 abc") == "\u20ac \u2022 abc"
    with pytest.raises(TypeError):
        core.pdf_doc_to_utf8("abc")
    with pytest.raises(TypeError):
        core.utf8_to_pdf_doc(utf8="abc", unknown=b"?")


@pytest.mark.parametrize(
    "message, expected",
    [
        (
            "Use QPDF::copyForeignObject to add objects from another file.",
            "Use vexopdf.copy_foreign to add objects from another file, "
            "or construct a new object.",
        ),
        ("call QPDF::copyForeignObject now", "call vexopdf.copy_foreign now"),
        ("QPDF::copyForeign(x) and QPDF::copyForeign", "vexopdf.copy_foreign(x) and vexopdf.copy_foreign"),
        ("QPDFObjectHandle::getKey on QPDFObjectHandle", "vexopdf.Object::getKey on vexopdf.Object"),
        ("QPDFPageObjectHelper failed", "vexopdf.Page failed"),
        ("QPDF::makeIndirectObject QPDFQPDF", "vexopdf.Pdf::makeIndirectObject vexopdf.Pdfvexopdf.Pdf"),
        ("qpdf in lower case stays", "qpdf in lower case stays"),
        ("", ""),
    ],
)
def test_translate_qpdf_logic_error(message, expected):
    assert core._translate_qpdf_logic_error(message) == expected


@pytest.mark.parametrize(
    "value, expect_warnings",
    [(None, False), ("", False), ("0", False), ("0yes", False), ("1", True), ("no", True)],
)
def test_leak_warnings_switch(run_python, value, expect_warnings):
    # A Pdf that is never freed is a leak nanobind reports at exit when its
    # warnings are on.
    code = (
        "import ctypes, vexopdf._core as c\n"
        "p = c.Pdf.new()\n"
        "ctypes.pythonapi.Py_IncRef(ctypes.py_object(p))\n"
    )
    env = {} if value is None else {"VEXOPDF_NANOBIND_LEAK_WARNINGS": value}
    r = run_python(code, env_update=env, env_remove=["VEXOPDF_NANOBIND_LEAK_WARNINGS"])
    assert r.returncode == 0, r.stderr
    assert ("nanobind: leaked" in r.stderr) == expect_warnings, r.stderr


def test_failing_module_body_raises_chained_import_error(run_python):
    code = (
        "import sys\n"
        "sys.modules['decimal'] = None\n"
        "try:\n"
        "    import vexopdf._core\n"
        "except ImportError as e:\n"
        "    print(type(e).__name__, '|', e, '|', isinstance(e.__cause__, ImportError),\n"
        "          'decimal' in str(e.__cause__))\n"
    )
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == (
        "ImportError | Encountered an error while initializing the extension. | True True"
    )


def test_importing_again_reuses_the_first_initialisation(run_python):
    code = (
        "import sys, logging\n"
        "import vexopdf._core as a\n"
        "del sys.modules['vexopdf._core']\n"
        "import vexopdf._core as b\n"
        "print(a is b, b.Pdf is a.Pdf, b.PdfError is a.PdfError, b.__name__,\n"
        "      repr(b.Pdf.new()), b.__spec__ is sys.modules['vexopdf._core'].__spec__)\n"
    )
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [
        "False", "True", "True", "vexopdf._core", "<vexopdf.Pdf", "description='empty", "PDF'>",
        "True",
    ]


def test_import_after_a_failed_initialisation_is_refused(run_python):
    code = (
        "import sys\n"
        "sys.modules['decimal'] = None\n"
        "try:\n"
        "    import vexopdf._core\n"
        "except ImportError:\n"
        "    pass\n"
        "del sys.modules['decimal']\n"
        "try:\n"
        "    import vexopdf._core\n"
        "except ImportError as e:\n"
        "    print(e)\n"
    )
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "vexopdf._core failed to initialize earlier in this process"
