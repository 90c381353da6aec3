"""The job interface: construction, runs, documents in and out, schemas."""

import gc
import io
import json
import os
import subprocess
import sys
import warnings

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core
from vexopdf._core import Job


def one_page_text():
    return b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET"


def one_page(text=one_page_text()):
    return make_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 4 0 R >>",
            4: stream_object(text),
        }
    )


@pytest.fixture(name="plain")
def plain_fixture(tmp_path):
    path = tmp_path / "plain.pdf"
    path.write_bytes(one_page())
    return path


@pytest.fixture(name="encrypted")
def encrypted_fixture(tmp_path, plain, qpdf_exe):
    path = tmp_path / "encrypted.pdf"
    subprocess.run(
        [qpdf_exe, "--encrypt", "user", "owner", "256", "--", str(plain), str(path)], check=True
    )
    return path


def test_constants():
    table = {
        "EXIT_ERROR": 2,
        "EXIT_WARNING": 3,
        "EXIT_IS_NOT_ENCRYPTED": 2,
        "EXIT_CORRECT_PASSWORD": 3,
        "LATEST_JOB_JSON": 1,
        "LATEST_JSON": 2,
    }
    for name, value in table.items():
        assert getattr(Job, name) == value and type(getattr(Job, name)) is int, name
    with pytest.raises(AttributeError):
        Job.EXIT_ERROR = 5
    assert Job.EXIT_ERROR == 2


@pytest.mark.parametrize(
    "method, latest, key", [("json_out_schema", 2, "version"), ("job_json_schema", 1, "inputFile")]
)
def test_schemas(method, latest, key):
    fn = getattr(Job, method)
    text = fn()
    assert isinstance(text, str)
    assert text == fn(schema=latest)
    assert key in json.loads(text)
    with pytest.raises(TypeError):
        fn(latest)


def copy_description(src, dst):
    return {"inputFile": str(src), "outputFile": str(dst), "staticId": ""}


def test_constructors_agree(tmp_path, plain):
    class Sub(dict):
        pass

    outs = []
    for i, make in enumerate(
        [
            lambda d: Job(d),
            lambda d: Job(json.dumps(d)),
            lambda d: Job(Sub(d)),
            lambda d: Job(["qpdf", "--static-id", d["inputFile"], d["outputFile"]]),
        ]
    ):
        out = tmp_path / ("out%d.pdf" % i)
        job = make(copy_description(plain, out))
        assert job.message_prefix == "vexopdf"
        assert job.creates_output
        job.check_configuration()
        assert job.run() is None
        assert job.exit_code == 0
        assert not job.has_warnings
        outs.append(out.read_bytes())
    assert outs[0] == outs[1] == outs[2] == outs[3]
    assert _core.Pdf._open(io.BytesIO(outs[0])).Root is not None


def test_message_prefix_is_writable(plain):
    job = Job(["qpdf", str(plain), "--check"])
    job.message_prefix = "mine"
    assert job.message_prefix == "mine"


def test_argument_strings_outlive_the_list(tmp_path, plain):
    # The texts are built on the fly and dropped before the job runs.
    args = ["".join(["q", "pdf"]), "".join([str(plain)]), str(tmp_path / "a.pdf") + ""]
    job = Job(args)
    args[2] = str(tmp_path / "other.pdf")
    del args
    gc.collect()
    job.run()
    assert (tmp_path / "a.pdf").exists() and not (tmp_path / "other.pdf").exists()


def test_progname_is_deprecated(plain):
    args = ["qpdf", str(plain), "--check"]
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        Job(args)
        Job(args, progname=None)
    assert seen == []
    with pytest.warns(DeprecationWarning, match=r"^Job\(progname=\.\.\.\) is deprecated and ignored; the program name is taken from args\[0\]$") as seen:
        job = Job(args, progname="other")
    assert len(seen) == 1
    assert job.message_prefix == "vexopdf"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            Job(args, progname="other")


@pytest.mark.parametrize(
    "make, error",
    [
        (lambda p: Job(["qpdf", str(p)], "extra"), TypeError),
        (lambda p: Job(["qpdf", "--no-such-option"]), _core.JobUsageError),
        (lambda p: Job(["qpdf"]), _core.JobUsageError),
        # qpdf reports a malformed description as a plain runtime error.
        (lambda p: Job('{"inputFile": '), _core.QpdfRuntimeError),
        (lambda p: Job('{"noSuchKey": 1}'), _core.QpdfRuntimeError),
        (lambda p: Job({"inputFile": str(p), "outputFile": object()}), TypeError),
        (lambda p: Job(42), TypeError),
    ],
    ids=["positional", "option", "no-input", "bad-json", "bad-key", "undumpable", "int"],
)
def test_construction_errors(plain, make, error):
    with pytest.raises(error):
        make(plain)


def test_missing_input(tmp_path):
    job = Job(["qpdf", str(tmp_path / "missing.pdf"), str(tmp_path / "out.pdf")])
    with pytest.raises(FileNotFoundError):
        job.run()
    with pytest.raises(FileNotFoundError):
        job.create_pdf()
    assert not (tmp_path / "out.pdf").exists()


def test_damaged_input_warns(tmp_path, plain):
    data = plain.read_bytes()
    damaged = tmp_path / "damaged.pdf"
    damaged.write_bytes(data[: data.rindex(b"xref")])
    out = tmp_path / "out.pdf"
    job = Job(["qpdf", str(damaged), str(out)])
    job.run()
    assert job.has_warnings
    assert job.exit_code == Job.EXIT_WARNING
    assert out.exists()


def test_encryption_status(plain, encrypted):
    status = Job(["qpdf", str(plain), "--check"]).encryption_status
    assert list(status.items()) == [("encrypted", False), ("password_incorrect", False)]

    job = Job(["qpdf", "--requires-password", str(encrypted)])
    job.run()
    assert job.encryption_status == {"encrypted": True, "password_incorrect": True}

    job = Job(["qpdf", "--password=user", "--requires-password", str(encrypted)])
    job.run()
    assert job.exit_code == Job.EXIT_CORRECT_PASSWORD
    assert job.encryption_status == {"encrypted": True, "password_incorrect": False}

    job = Job(["qpdf", "--is-encrypted", str(plain)])
    job.run()
    assert job.exit_code == Job.EXIT_IS_NOT_ENCRYPTED


def test_wrong_password(tmp_path, encrypted):
    job = Job(["qpdf", "--password=wrong", str(encrypted), str(tmp_path / "out.pdf")])
    with pytest.raises(_core.PasswordError):
        job.create_pdf()


def test_create_and_write(tmp_path, plain, encrypted):
    out = tmp_path / "out.pdf"
    job = Job(
        {
            "inputFile": str(encrypted),
            "password": "user",
            "outputFile": str(out),
            "qdf": "",
            "staticId": "",
        }
    )
    pdf = job.create_pdf()
    assert isinstance(pdf, _core.Pdf)
    assert pdf.is_encrypted
    assert len(pdf.Root.Pages.Kids) == 1
    other = _core.Pdf._open(io.BytesIO(one_page(b"0 0 m 10 10 l S")))
    job.write_pdf(other)
    written = out.read_bytes()
    assert written.startswith(b"%PDF") and b"%QDF-1.0" in written
    assert b"0 0 m 10 10 l S" in written
    # The document from create_pdf lives on its own after the job is gone.
    del job
    gc.collect()
    assert len(pdf.Root.Pages.Kids) == 1


def test_create_pdf_without_document(plain):
    job = Job(["qpdf", "--is-encrypted", str(plain)])
    assert job.create_pdf() is None


@pytest.mark.parametrize(
    "first",
    ["--version", "-version", "--copyright", "--help", "--help=usage", "--show-crypto",
     "--json-help", "--job-json-help", "--completion-bash", "--completion-zsh", "--zopfli", "@FILE"],
)
def test_options_that_end_the_program_are_refused(tmp_path, run_python, first):
    # qpdf would print and end the interpreter; the job refuses them instead.
    if first == "@FILE":
        argfile = tmp_path / "args"
        argfile.write_text("--version\r\n")
        first = "@" + str(argfile)
    code = (
        "from vexopdf import _core\n"
        "try:\n"
        f"    _core.Job(['qpdf', {first!r}])\n"
        "except _core.JobUsageError as e:\n"
        "    print('refused', e)\n"
        "print('alive')\n"
    )
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert "refused" in result.stdout and result.stdout.endswith("alive\n")


@pytest.mark.parametrize("first_line", ["--version", "--help=usage", "--zopfli"])
def test_arguments_from_standard_input_that_end_the_program_are_refused(first_line):
    code = (
        "from vexopdf import _core\n"
        "try:\n"
        "    _core.Job(['qpdf', '@-'])\n"
        "except _core.JobUsageError as e:\n"
        "    print('refused', e)\n"
        "print('alive')\n"
    )
    result = subprocess.run(
        [sys.executable, "-c", code], input=first_line + "\n", capture_output=True, text=True,
        timeout=120,
    )
    assert result.returncode == 0, result.stderr
    assert "refused @-" in result.stdout and result.stdout.endswith("alive\n")


def test_arguments_from_standard_input_are_used(tmp_path, plain):
    out = tmp_path / "out.pdf"
    # A private temporary folder: other tests write into the shared one.
    private = tmp_path / "tmp"
    private.mkdir()
    code = (
        "import os, tempfile\n"
        "from vexopdf import _core\n"
        "job = _core.Job(['qpdf', '@-'])\n"
        "job.run()\n"
        "print('exit', job.exit_code)\n"
        "print('left', sorted(os.listdir(tempfile.gettempdir())))\n"
    )
    result = subprocess.run(
        [sys.executable, "-c", code], input=f"{plain}\n--linearize\n{out}\n",
        capture_output=True, text=True, timeout=120, env={**os.environ, "TMPDIR": str(private)},
    )
    assert result.returncode == 0, result.stderr
    assert "exit 0" in result.stdout
    # The private copy of the arguments is gone once the job is built.
    assert "left []" in result.stdout
    assert _core.Pdf._open(io.BytesIO(out.read_bytes())).is_linearized


def test_pages_from_another_file_outlive_the_job(tmp_path, plain):
    other = tmp_path / "other.pdf"
    other.write_bytes(one_page(b"0 0 m 5 5 l S"))
    job = Job(["qpdf", str(plain), "--pages", str(plain), str(other), "--", str(tmp_path / "o.pdf")])
    pdf = job.create_pdf()
    del job
    gc.collect()
    out = io.BytesIO()
    pdf._save(out)
    reread = _core.Pdf._open(io.BytesIO(out.getvalue()))
    kids = reread.Root.Pages.Kids
    assert len(kids) == 2
    assert kids[1].Contents.read_bytes() == b"0 0 m 5 5 l S"


class Marking(_core.TokenFilter):
    """Puts a comment before each Tj: the same each run or, when growing, a
    longer one each time it is called."""

    def __init__(self, growing):
        super().__init__()
        self.growing = growing
        self.marks = 0

    def handle_token(self, token):
        if token.type_ != _core.TokenType.word or token.value != "Tj":
            return token
        self.marks += 1
        mark = b"%" + b"x" * (self.marks if self.growing else 1) + b"\n"
        return [_core.Token(_core.TokenType.comment, mark), token]


@pytest.mark.parametrize("linearize", [False, True])
def test_a_job_write_raises_where_a_filters_runs_differ(tmp_path, plain, linearize):
    # A linearizing job runs each content filter once per pass.
    out = tmp_path / "out.pdf"
    job = Job(["qpdf", *(["--linearize"] if linearize else []), str(plain), str(out)])
    pdf = job.create_pdf()
    _core.Page(pdf.pages[0]).add_content_token_filter(Marking(growing=False))
    job.write_pdf(pdf)
    again = _core.Pdf._open(io.BytesIO(out.read_bytes()))
    assert again.is_linearized == linearize
    assert again.pages[0].Contents.read_bytes() == one_page_text().replace(b"Tj", b"%x\nTj")

    pdf = job.create_pdf()
    _core.Page(pdf.pages[0]).add_content_token_filter(Marking(growing=True))
    if linearize:
        with pytest.raises(_core.PdfError, match="linearized save"):
            job.write_pdf(pdf)
    else:
        job.write_pdf(pdf)
        again = _core.Pdf._open(io.BytesIO(out.read_bytes()))
        assert again.pages[0].Contents.read_bytes().count(b"%x\nTj") == 1


# A job's write of a document whose page tree loops (made so after qpdf
# listed the pages): a linearizing job overflowed the stack pushing the
# inherited attributes down, and any other wrote a file that does not reopen.
LOOPED_JOB_WRITE = r"""
import io, os, sys
from vexopdf import _core
from vexopdf._core import Array, Job, Name

out = sys.argv[1]
for extra in ([], ["--linearize"], ["--object-streams=generate"]):
    pdf = _core.Pdf._open(io.BytesIO(%r), inherit_page_attributes=False)
    page = pdf.pages[0].obj
    page.Type = Name.Pages
    page.Kids = Array([page])
    job = Job(["qpdf", "--empty", *extra, out])
    try:
        job.write_pdf(pdf)
        print("written")
    except _core.PdfError as e:
        print(e, os.path.exists(out))
    del page.Kids
    page.Type = Name.Page
    job.write_pdf(pdf)
    print(len(_core.Pdf._open(open(out, "rb")).pages))
    os.remove(out)
"""


def test_a_job_refuses_to_write_a_page_tree_that_loops(tmp_path):
    out = tmp_path / "out.pdf"
    code = LOOPED_JOB_WRITE % one_page()
    result = subprocess.run([sys.executable, "-c", code, str(out)], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr[-3000:]
    refused = ("object 3 0: Loop detected in /Pages structure: the page tree reaches this node "
               "more than once False")
    assert result.stdout.splitlines() == [refused, "1"] * 3
