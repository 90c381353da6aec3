"""Page-list edits on files made by ghostscript and the qpdf command line,
checked by reopening them and by qpdf itself."""

import io
import json
import subprocess

import pytest

from conftest import run_ghostscript
from test_pdf_real_world import open_path, saved
from vexopdf import _core
from vexopdf._core import Array, Dictionary, Name, String

WIDTHS = [300, 310, 320, 330, 340]


def postscript():
    """Pages told apart by their width, each with a line of text."""
    out = [b"%!PS\n/Helvetica findfont 24 scalefont setfont\n"]
    for i, width in enumerate(WIDTHS):
        out.append(
            b"<< /PageSize [%d 400] >> setpagedevice 20 200 moveto (Page %d) show showpage\n"
            % (width, i + 1)
        )
    return b"".join(out)


@pytest.fixture(name="source")
def source_fixture(gs_exe, qpdf_exe, tmp_path):
    """The ghostscript file, with page labels set by qpdf (i, ii, then 5, 6, 7)."""
    made = run_ghostscript(gs_exe, tmp_path, postscript())
    labelled = tmp_path / "labelled.pdf"
    subprocess.run(
        [qpdf_exe, str(made), str(labelled), "--set-page-labels", "1:r", "3:D/5", "--"],
        check=True, capture_output=True,
    )
    return labelled


def width(page):
    return int(page.obj.MediaBox[2])


def widths(pdf):
    return [width(page) for page in pdf.pages]


def add_outlines_and_links(pdf):
    """One outline item per page, titled by the page's width and pointing at
    it, and on the first page a link to the last page whose /P is the first."""
    pages = list(pdf.pages)
    outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines, Count=len(pages)))
    items = [
        pdf.make_indirect(
            Dictionary(Title=String(str(width(page))), Parent=outlines,
                       Dest=Array([page.obj, Name.Fit]))
        )
        for page in pages
    ]
    for before, after in zip(items, items[1:]):
        before.Next = after
        after.Prev = before
    outlines.First = items[0]
    outlines.Last = items[-1]
    pdf.Root.Outlines = outlines
    link = pdf.make_indirect(
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=[0, 0, 10, 10], P=pages[0].obj,
                   Dest=Array([pages[-1].obj, Name.Fit]))
    )
    pages[0].obj.Annots = Array([link])


def qpdf_view(qpdf_exe, data, tmp_path, name):
    """qpdf's --check verdict and its JSON of pages, outlines and labels."""
    path = tmp_path / name
    path.write_bytes(data)
    check = subprocess.run([qpdf_exe, "--check", str(path)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    assert "No syntax or stream encoding errors found" in check.stdout
    shown = subprocess.run(
        [qpdf_exe, "--json=2", "--json-key=pages", "--json-key=outlines",
         "--json-key=pagelabels", str(path)],
        check=True, capture_output=True, text=True,
    )
    return json.loads(shown.stdout)


def outline_targets(view):
    """Outline title to the 1-based position of the page it points at."""
    return {item["title"]: item["destpageposfrom1"] for item in view["outlines"]}


@pytest.mark.parametrize(
    "edit, order, copies",
    [
        (lambda pages: pages.reverse(), [4, 3, 2, 1, 0], ()),
        (lambda pages: pages.__setitem__(slice(1, 4), [pages[3], pages[1], pages[2]]),
         [0, 3, 1, 2, 4], ()),
        (lambda pages: pages.__setitem__(slice(None, None, 2), [pages[4], pages[2], pages[0]]),
         [4, 1, 2, 3, 0], ()),
        # A page from outside the slice is copied; the original stays.
        (lambda pages: pages.__setitem__(slice(0, 0), [pages[4]]), [4, 0, 1, 2, 3, 4], (0,)),
        (lambda pages: pages.__setitem__(slice(1, 2), [pages[1], pages[0]]), [0, 1, 0, 2, 3, 4], (2,)),
    ],
)
def test_reordering_keeps_outlines_links_and_labels(source, qpdf_exe, tmp_path, edit, order, copies):
    pdf = open_path(source)
    add_outlines_and_links(pdf)
    before = qpdf_view(qpdf_exe, saved(pdf), tmp_path, "before.pdf")
    assert [page["label"]["/S"] for page in before["pages"]] == ["/r", "/r", "/D", "/D", "/D"]
    objects = {width(page): page.obj.objgen for page in pdf.pages}

    edit(pdf.pages)
    expected = [WIDTHS[i] for i in order]
    assert widths(pdf) == expected
    got = [page.obj.objgen for page in pdf.pages]
    for at, w in enumerate(expected):
        assert (got[at] not in objects.values()) if at in copies else got[at] == objects[w]
    originals = [w if at not in copies else None for at, w in enumerate(expected)]

    data = saved(pdf)
    view = qpdf_view(qpdf_exe, data, tmp_path, "after.pdf")
    # Every outline item still points at the page it was made for.
    assert outline_targets(view) == {str(w): originals.index(w) + 1 for w in WIDTHS}
    # Labels belong to positions, not to pages: those of the old positions
    # are as they were.
    assert view["pagelabels"] == before["pagelabels"]
    labels = [p["label"] for p in view["pages"]]
    assert labels[: len(before["pages"])] == [p["label"] for p in before["pages"]]

    again = _core.Pdf._open(io.BytesIO(data))
    assert widths(again) == expected
    first = [p for p in again.pages if width(p) == WIDTHS[0]][0]
    link = first.obj.Annots[0]
    in_tree = {p.obj.objgen for p in again.pages}
    assert link.P.objgen == first.obj.objgen
    assert link.Dest[0].objgen in in_tree and int(link.Dest[0].MediaBox[2]) == WIDTHS[-1]


def test_copying_pages_between_documents(source, qpdf_exe, tmp_path):
    donor = open_path(source)
    target = _core.Pdf.new()
    target.pages.extend(donor.pages)
    target.pages[1:3] = [donor.pages[4], donor.pages[0]]
    target.pages.insert(0, donor.pages[2])
    del donor
    expected = [320, 300, 340, 300, 330, 340]
    assert widths(target) == expected
    data = saved(target)
    view = qpdf_view(qpdf_exe, data, tmp_path, "copied.pdf")
    assert len(view["pages"]) == len(expected)
    assert widths(_core.Pdf._open(io.BytesIO(data))) == expected


def test_deleting_and_reversing_a_ghostscript_file(source, qpdf_exe, tmp_path):
    pdf = open_path(source)
    del pdf.pages[1::2]
    pdf.pages.reverse()
    assert widths(pdf) == [340, 320, 300]
    data = saved(pdf)
    view = qpdf_view(qpdf_exe, data, tmp_path, "trimmed.pdf")
    assert [page["pageposfrom1"] for page in view["pages"]] == [1, 2, 3]
    assert widths(_core.Pdf._open(io.BytesIO(data))) == [340, 320, 300]
