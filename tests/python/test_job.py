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


def test_a_failed_check_after_replacing_the_input_leaves_the_written_file(tmp_path):
    # qpdf renames its file over the input before the write returns: when
    # the filter's runs then disagree, the input is gone and the broken file
    # is in its place; the document's input is closed.
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page())
    job = Job(["qpdf", "--linearize", str(doc), "--replace-input"])
    pdf = job.create_pdf()
    _core.Page(pdf.pages[0]).add_content_token_filter(Marking(growing=True))
    with pytest.raises(_core.PdfError, match="linearized save"):
        job.write_pdf(pdf)
    assert b"/Linearized" in doc.read_bytes()
    with pytest.raises(_core.PdfError, match="the input can no longer be read: it was closed"):
        pdf._save(io.BytesIO())


@pytest.mark.parametrize("linearize", [False, True])
def test_a_job_write_of_another_documents_object_fails(tmp_path, plain, linearize):
    # A linearized write looks objects up by number: it would write the
    # document's own object 3 in the place of the other's.
    out = tmp_path / "out.pdf"
    job = Job(["qpdf", *(["--linearize"] if linearize else []), str(plain), str(out)])
    pdf = _core.Pdf._open(io.BytesIO(one_page()))
    other = _core.Pdf._open(io.BytesIO(one_page()))
    stray = _core._new_dictionary({"/Stray": other.get_object(3, 0)})
    _core._test.store_unchecked(pdf.Root, "/Extra", stray)
    with pytest.raises(_core.ForeignObjectError, match="different vexopdf.Pdf found while writing"):
        job.write_pdf(pdf)
    assert not out.exists()
    del pdf.Root.Extra
    job.write_pdf(pdf)
    assert _core.Pdf._open(io.BytesIO(out.read_bytes())).is_linearized == linearize


# ------------------------------------------------- a job's output and the document's file

INTO_INPUT = "cannot write a document into the file it is read from"


def document_of(path, access, tmp_path):
    """The document at path, read as access names, and what keeps its file open."""
    if access == "job":
        return Job(["qpdf", str(path), str(tmp_path / "unused.pdf")]).create_pdf(), None
    f = open(path, "rb")
    options = {
        "stream": {},
        "descriptor": {"closing_stream": True},
        "mmap": {"access_mode": _core.AccessMode.mmap_only},
    }[access]
    return _core.Pdf._open(f, **options), f


def page_contents(pdf):
    return [page.Contents.read_bytes() for page in pdf.pages]


# Each case makes a job whose output is doc, named as its description may
# name it; src is another file.
def job_into(case, src, doc, tmp_path):
    src, doc = str(src), str(doc)
    if case == "arguments":
        return Job(["qpdf", src, doc])
    if case == "options_and_groups":
        return Job(["qpdf", "-linearize", src, "--pages", src, "1", "--", "--encrypt", "u", "o",
                    "256", "--", "--set-page-labels", "1:r", "--", "--static-id", doc])
    if case == "empty":
        return Job(["qpdf", "--empty", doc])
    if case == "argument_file":
        argfile = tmp_path / "args"
        argfile.write_text(f"{src}\r\n--qdf\r\n{doc}\r\n")
        return Job(["qpdf", "@" + str(argfile)])
    if case == "json":
        return Job({"inputFile": src, "outputFile": doc})
    # The first pass of a linearized write goes into a file of its own.
    if case == "linearize_pass1":
        return Job(["qpdf", "--linearize", f"--linearize-pass1={doc}", src, doc + LINEARIZED])
    if case == "json_linearize_pass1":
        return Job({"inputFile": src, "outputFile": doc + LINEARIZED, "linearize": "",
                    "linearizePass1": doc})
    if case == "job_json_file":
        jobfile = tmp_path / "job.json"
        jobfile.write_text(json.dumps({"inputFile": src, "outputFile": doc}))
        return Job(["qpdf", f"--job-json-file={jobfile}"])
    if case == "json_job_json_file":
        jobfile = tmp_path / "inner.json"
        jobfile.write_text(json.dumps({"inputFile": src, "outputFile": doc}))
        return Job({"jobJsonFile": str(jobfile)})
    assert case == "another_name"
    link = tmp_path / "link.pdf"
    link.symlink_to(doc)
    return Job(["qpdf", src, str(link)])


JOB_OUTPUTS = ["arguments", "options_and_groups", "empty", "argument_file", "json",
               "job_json_file", "json_job_json_file", "linearize_pass1", "json_linearize_pass1", "another_name"]
LINEARIZED = ".linearized.pdf"


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap", "job"])
@pytest.mark.parametrize("case", JOB_OUTPUTS)
def test_a_job_refuses_to_write_into_the_documents_file(tmp_path, plain, case, access):
    # qpdf would empty the file before it writes, while the document still
    # reads it.
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    pdf, f = document_of(doc, access, tmp_path)
    job = job_into(case, plain, doc, tmp_path)
    with pytest.raises(ValueError, match=INTO_INPUT):
        job.write_pdf(pdf)
    assert doc.read_bytes() == one_page(b"0 0 m 7 7 l S")
    assert page_contents(pdf) == [b"0 0 m 7 7 l S"]
    out = io.BytesIO()
    pdf._save(out)
    assert page_contents(_core.Pdf._open(io.BytesIO(out.getvalue()))) == [b"0 0 m 7 7 l S"]
    # Into another file the same job writes.
    other = tmp_path / "other.pdf"
    if case != "another_name":
        job_into(case, plain, other, tmp_path).write_pdf(pdf)
        password = "u" if case == "options_and_groups" else ""
        if "linearize_pass1" in case:
            other = tmp_path / ("other.pdf" + LINEARIZED)
        assert len(_core.Pdf._open(io.BytesIO(other.read_bytes()), password=password).pages) == 1


def test_a_job_into_the_standard_output_on_the_documents_file_is_refused(tmp_path, plain,
                                                                         run_python):
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page())
    code = (
        "import os\n"
        "from vexopdf import _core\n"
        f"pdf = _core.Pdf._open(open({str(doc)!r}, 'rb'))\n"
        f"out = os.open({str(doc)!r}, os.O_WRONLY)\n"
        "kept = os.dup(1)\n"
        "os.dup2(out, 1)\n"
        "try:\n"
        f"    _core.Job(['qpdf', {str(plain)!r}, '-']).write_pdf(pdf)\n"
        "    outcome = 'written'\n"
        "except Exception as e:\n"
        "    outcome = type(e).__name__ + ': ' + str(e)\n"
        "os.dup2(kept, 1)\n"
        "print(outcome)\n"
        "print(len(pdf.pages[0].Contents.read_bytes()))\n"
    )
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0].startswith("ValueError: " + INTO_INPUT), result.stdout
    assert doc.read_bytes() == one_page()


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap", "job"])
def test_a_job_write_over_the_documents_file_never_succeeds(tmp_path, plain, access):
    # Split pages are written into names made from the output's, which the
    # job's arguments do not name: the write is checked at its end. qpdf
    # reads a document of Job.create_pdf itself, by the file's name.
    doc = tmp_path / "d-1.pdf"
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    pdf, f = document_of(doc, access, tmp_path)
    job = Job(["qpdf", str(plain), "--split-pages", str(tmp_path / "d.pdf")])
    with pytest.raises(_core.PdfError, match="the input can no longer be read"):
        job.write_pdf(pdf)


@pytest.mark.parametrize("access", ["stream", "job"])
@pytest.mark.parametrize("description", ["arguments", "json"])
def test_a_job_splitting_pages_writes_beside_the_documents_file(tmp_path, plain, description,
                                                                  access):
    # The output named with --split-pages is a pattern: each page goes into
    # a file named from it (doc-1.pdf), and the file named is not written.
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    pdf, f = document_of(doc, access, tmp_path)
    if description == "arguments":
        job = Job(["qpdf", str(plain), "--split-pages", str(doc)])
    else:
        job = Job({"inputFile": str(plain), "outputFile": str(doc), "splitPages": ""})
    job.write_pdf(pdf)
    assert doc.read_bytes() == one_page(b"0 0 m 7 7 l S")
    page = _core.Pdf._open(io.BytesIO((tmp_path / "doc-1.pdf").read_bytes()))
    assert page_contents(page) == [b"0 0 m 7 7 l S"]


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap", "job"])
def test_a_job_replacing_the_documents_file_closes_its_input(tmp_path, access):
    # qpdf writes a new file and renames it over the input, having closed the
    # document's input first: the document then reads on as after
    # Pdf._close, and no later save writes empty streams for the data it can
    # no longer read.
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    pdf, f = document_of(doc, access, tmp_path)
    pdf.Root.Marked = True
    Job(["qpdf", str(doc), "--replace-input"]).write_pdf(pdf)
    written = _core.Pdf._open(io.BytesIO(doc.read_bytes()))
    assert written.Root.Marked is True
    assert page_contents(written) == [b"0 0 m 7 7 l S"]
    assert pdf.Root.Marked is True
    closed = "the input can no longer be read: it was closed"
    with pytest.raises(_core.PdfError, match=closed):
        page_contents(pdf)
    with pytest.raises(_core.PdfError, match=closed):
        pdf._save(io.BytesIO())


def test_a_job_described_through_a_pipe_is_built_and_writes(tmp_path, plain, run_python):
    # qpdf has read the job JSON file, a pipe, by the time the job is built:
    # reading it, before or after, for the files it names would take its
    # text from qpdf or wait for a writer that never comes. (An argument
    # file that is a pipe is read once, by the module: see below.)
    pipe = tmp_path / "pipe"
    os.mkfifo(pipe)
    out = tmp_path / "out.pdf"
    text = json.dumps({"inputFile": str(plain), "outputFile": str(out)})
    writer = subprocess.Popen(["sh", "-c", 'printf "%s" "$1" > "$2"', "sh", text, str(pipe)])
    code = (
        "import io\n"
        "from vexopdf import _core\n"
        f"job = _core.Job(['qpdf', '--job-json-file={pipe}'])\n"
        f"job.write_pdf(_core.Pdf._open(io.BytesIO({one_page()!r})))\n"
        "print('written')\n"
    )
    try:
        result = run_python(code)
    finally:
        writer.kill()
        writer.wait()
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["written"]
    assert len(_core.Pdf._open(io.BytesIO(out.read_bytes())).pages) == 1


# ------------------------------------------------------------ nested job JSON files

# qpdf reads each job JSON file inside the one (or the arguments) naming it,
# by recursion: a file that leads back to itself, or a chain long enough,
# would overflow the stack.
MOST_NESTED = 16


def job_file_chain(tmp_path, count, innermost, stem="nested"):
    """count job JSON files, each naming the next, the last holding
    innermost: the name of the first."""
    names = [tmp_path / f"{stem}{i}.json" for i in range(count)]
    for name, inner in zip(names, names[1:]):
        name.write_text(json.dumps({"jobJsonFile": str(inner)}))
    names[-1].write_text(json.dumps(innermost))
    return str(names[0])


def looping_job(case, tmp_path, plain):
    """The arguments of a Job whose description leads back to itself."""
    own = tmp_path / "self.json"
    own.write_text(json.dumps({"jobJsonFile": str(own)}))
    if case == "arguments":
        return ["qpdf", f"--job-json-file={own}"]
    if case == "json":
        return {"jobJsonFile": str(own)}
    if case == "through_another_name":
        # a.json names b.json, which names a.json by a link.
        a, b, link = tmp_path / "a.json", tmp_path / "b.json", tmp_path / "link.json"
        a.write_text(json.dumps({"jobJsonFile": str(b)}))
        b.write_text(json.dumps({"jobJsonFile": str(link)}))
        link.symlink_to(a)
        return ["qpdf", str(plain), str(tmp_path / "out.pdf"), f"-job-json-file={a}"]
    if case == "argument_file":
        argfile = tmp_path / "args"
        argfile.write_text(f"{plain}\n--job-json-file={own}\n")
        return ["qpdf", "@" + str(argfile)]
    if case == "after_a_plain_at":
        # qpdf takes an argument file it cannot open for a plain argument.
        return ["qpdf", "@" + str(tmp_path / "missing"), f"--job-json-file={own}"]
    assert case == "too_deep"
    return ["qpdf", "--job-json-file=" + job_file_chain(tmp_path, 10_000, {})]


@pytest.mark.parametrize(
    "case", ["arguments", "json", "through_another_name", "argument_file", "after_a_plain_at",
             "too_deep"])
def test_a_job_description_that_leads_back_to_itself_is_refused(tmp_path, plain, run_python,
                                                                 case):
    # In a child process: qpdf would end it.
    description = looping_job(case, tmp_path, plain)
    code = (
        "from vexopdf import _core\n"
        "try:\n"
        f"    _core.Job({description!r})\n"
        "    print('built')\n"
        "except _core.JobUsageError as e:\n"
        "    print('refused', e)\n"
        "print('alive')\n"
    )
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    if case == "too_deep":
        expected = f"refused job JSON files nest more than {MOST_NESTED} deep through jobJsonFile"
    else:
        expected = "refused job JSON file "
        assert "leads back to itself through jobJsonFile" in result.stdout
    assert result.stdout.startswith(expected) and result.stdout.endswith("alive\n"), result.stdout


@pytest.mark.parametrize("description", ["arguments", "json"])
def test_job_json_files_nested_to_the_limit_are_read_through(tmp_path, plain, description):
    # The output named in the innermost file is refused as the one of the
    # description itself.
    doc = tmp_path / "doc.pdf"
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    pdf = _core.Pdf._open(open(doc, "rb"))

    def nested_job(output, stem, count=MOST_NESTED):
        first = job_file_chain(tmp_path, count, {"inputFile": str(plain), "outputFile": str(output)},
                               stem)
        if description == "arguments":
            return Job(["qpdf", f"--job-json-file={first}"])
        return Job({"jobJsonFile": first})

    with pytest.raises(_core.JobUsageError, match=f"nest more than {MOST_NESTED} deep"):
        nested_job(tmp_path / "out.pdf", "over", MOST_NESTED + 1)

    with pytest.raises(ValueError, match=INTO_INPUT):
        nested_job(doc, "into").write_pdf(pdf)
    assert doc.read_bytes() == one_page(b"0 0 m 7 7 l S")
    other = tmp_path / "other.pdf"
    nested_job(other, "beside").write_pdf(pdf)
    assert page_contents(_core.Pdf._open(io.BytesIO(other.read_bytes()))) == [b"0 0 m 7 7 l S"]
    # One file read twice, one after the other, leads nowhere back.
    options = tmp_path / "options.json"
    options.write_text(json.dumps({"qdf": ""}))
    again = tmp_path / "again.pdf"
    Job(["qpdf", str(plain), str(again), f"--job-json-file={options}",
         f"--job-json-file={options}"]).run()
    assert b"%QDF-1.0" in again.read_bytes()


# Each case gives an argument file that can be read only once, standard
# input ("@-") or a pipe (PIPE), holding text; DOC is the file the document
# written reads, OUT another file, OWN a job JSON file that names itself.
ONCE_READ = {
    "pipe_first": (["@PIPE"], "PLAIN\nOUT\n", "written"),
    "pipe_first_ending_the_program": (["@PIPE"], "--version\n",
                                      "JobUsageError: @PIPE is not available in a job"),
    "pipe_later": (["PLAIN", "@PIPE"], "OUT\n", "written"),
    "pipe_naming_the_documents_file": (["PLAIN", "@PIPE"], "DOC\n", "ValueError: " + INTO_INPUT),
    "pipe_leading_back_to_itself": (["PLAIN", "@PIPE"], "--job-json-file=OWN\n",
                                    "JobUsageError: job JSON file OWN leads back to itself"),
    "stdin_naming_the_documents_file": (["PLAIN", "@-"], "DOC\n", "ValueError: " + INTO_INPUT),
}


@pytest.mark.parametrize("case", ONCE_READ)
def test_an_argument_file_read_once_is_checked_as_qpdf_reads_it(tmp_path, plain, case):
    # The module reads it once and gives qpdf a copy of its text to read.
    # qpdf itself opens an argument file twice, and reads a pipe's text only
    # if its writer writes it again.
    args, text, expected = ONCE_READ[case]
    doc, out, own, pipe = (tmp_path / n for n in ("doc.pdf", "out.pdf", "self.json", "pipe"))
    doc.write_bytes(one_page(b"0 0 m 7 7 l S"))
    own.write_text(json.dumps({"jobJsonFile": str(own)}))
    names = {"PLAIN": str(plain), "OUT": str(out), "DOC": str(doc), "OWN": str(own),
             "PIPE": str(pipe)}

    def named(t):
        for key, value in names.items():
            t = t.replace(key, value)
        return t

    args, text, expected = ["qpdf"] + [named(a) for a in args], named(text), named(expected)
    code = (
        "from vexopdf import _core\n"
        f"pdf = _core.Pdf._open(open({str(doc)!r}, 'rb'))\n"
        "try:\n"
        f"    _core.Job({args!r}).write_pdf(pdf)\n"
        "    print('written')\n"
        "except Exception as e:\n"
        "    print(type(e).__name__ + ': ' + str(e))\n"
    )
    writer = None
    if "@-" not in args:
        os.mkfifo(pipe)
        writer = subprocess.Popen(["sh", "-c", 'printf "%s" "$1" > "$2"', "sh", text, str(pipe)])
    try:
        result = subprocess.run([sys.executable, "-c", code], input="" if writer else text,
                                capture_output=True, text=True, timeout=120)
    finally:
        if writer:
            writer.kill()
            writer.wait()
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(expected), result.stdout
    assert doc.read_bytes() == one_page(b"0 0 m 7 7 l S")
    if expected == "written":
        assert page_contents(_core.Pdf._open(io.BytesIO(out.read_bytes()))) == [b"0 0 m 7 7 l S"]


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
