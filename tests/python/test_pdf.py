"""The document class Pdf: creation, properties, conversion mode and explicit locks."""

import gc
import logging
import threading
import time

import pytest

import vexopdf._core as core

BAD_MODE = "conversion_mode must be 'implicit', 'explicit' or None"


def test_new_document_properties(pdf):
    assert repr(pdf) == "<vexopdf.Pdf description='empty PDF'>"
    assert pdf.filename == "empty PDF"
    assert pdf.pdf_version == "1.3"
    assert pdf.extension_level == 0
    assert pdf.conversion_mode is None
    assert pdf.is_encrypted is False
    assert pdf.is_linearized is False
    assert pdf.user_password_matched is False
    assert pdf.owner_password_matched is False
    assert pdf.get_warnings() == []


def test_pdf_has_no_constructor():
    with pytest.raises(TypeError):
        core.Pdf()


@pytest.mark.parametrize("mode", ["implicit", "explicit"])
def test_new_with_mode(mode):
    assert core.Pdf.new(conversion_mode=mode).conversion_mode == mode


@pytest.mark.parametrize("bad", ["Implicit", "EXPLICIT", "", 1, 2, True, b"explicit"])
def test_new_refuses_bad_mode(bad):
    with pytest.raises(ValueError) as info:
        core.Pdf.new(conversion_mode=bad)
    assert str(info.value) == BAD_MODE


def test_new_mode_is_keyword_only():
    with pytest.raises(TypeError):
        core.Pdf.new("implicit")


def test_conversion_mode_setter(pdf):
    for mode in ("explicit", "implicit", None, "explicit"):
        pdf.conversion_mode = mode
        assert pdf.conversion_mode == mode
    for bad in (1, "Explicit", 0, object()):
        with pytest.raises(ValueError) as info:
            pdf.conversion_mode = bad
        assert str(info.value) == BAD_MODE
        assert pdf.conversion_mode == "explicit"


def test_new_documents_do_not_inherit_modes():
    # Documents made and dropped one after the other may share an address;
    # each registration starts from its own mode.
    for _ in range(50):
        p = core.Pdf.new(conversion_mode="explicit")
        del p
        gc.collect()
        q = core.Pdf.new()
        assert q.conversion_mode is None
        del q


def test_root_and_trailer(pdf):
    root, trailer = pdf.Root, pdf.trailer
    assert type(root) is core.Object and type(trailer) is core.Object
    assert root.is_indirect and not trailer.is_indirect
    assert root.is_owned_by(pdf)
    assert pdf.Root.is_same_object_as(root)
    assert "/Catalog" in repr(root)


def test_objects_outlive_their_document():
    pdf = core.Pdf.new()
    root = pdf.Root
    del pdf
    gc.collect()
    assert repr(root) == "<Object was inside a closed or deleted vexopdf.Pdf>"


def test_dropping_a_document_whose_lock_this_thread_holds():
    pdf = core.Pdf.new()
    root = pdf.Root
    pdf._acquire_lock()
    del pdf
    gc.collect()
    assert repr(root) == "<Object was inside a closed or deleted vexopdf.Pdf>"
    assert repr(core.Pdf.new()) == "<vexopdf.Pdf description='empty PDF'>"


def test_xref_table_of_new_document(pdf):
    table = pdf.get_xref_table()
    assert list(table) == sorted(table)
    assert list(table) == [(1, 0), (2, 0)]
    for entry in table.values():
        assert type(entry) is core.XrefEntry
        assert entry.type == 1
        assert isinstance(entry.offset, int) and entry.offset > 0
        assert entry.obj_stream_number is None
        assert entry.obj_stream_index is None
        assert repr(entry) == f"<vexopdf.XrefEntry type=1 offset={entry.offset}>"
    # Entries are copies that outlive the document.
    del pdf
    gc.collect()
    assert all(e.type == 1 for e in table.values())
    with pytest.raises(TypeError):
        core.XrefEntry()


def test_show_xref_table_logs(pdf, caplog):
    with caplog.at_level(logging.INFO, logger="vexopdf._core"):
        pdf.show_xref_table()
    text = "".join(r.getMessage() for r in caplog.records if r.name == "vexopdf._core")
    offsets = [e.offset for e in pdf.get_xref_table().values()]
    assert text == "".join(f"{n}/0: uncompressed; offset = {o}\n" for n, o in zip((1, 2), offsets))


def test_simple_members_run(pdf):
    assert pdf.fix_dangling_references() is None
    assert pdf.fix_dangling_references(True) is None
    assert pdf.fix_dangling_references(force=False) is None
    assert pdf.remove_unreferenced_resources() is None
    assert pdf.generate_appearance_streams() is None
    assert pdf._close() is None
    assert pdf.filename == "closed input source"


def test_bool_arguments_take_only_bools(pdf):
    for bad in (1, 0, None, "True"):
        with pytest.raises(TypeError):
            pdf.fix_dangling_references(bad)


def call_in_thread(fn):
    """Starts fn in a thread; returns (thread, event set when fn returned)."""
    done = threading.Event()

    def run():
        fn()
        done.set()

    th = threading.Thread(target=run, daemon=True)
    th.start()
    return th, done


def test_acquire_lock_is_recursive_and_blocks_other_threads(pdf):
    pdf._acquire_lock()
    pdf._acquire_lock()
    th, done = call_in_thread(lambda: repr(pdf))
    try:
        assert not done.wait(0.3)
        pdf._release_lock()
        assert not done.wait(0.3)
    finally:
        pdf._release_lock()
    assert done.wait(10)
    th.join()


def test_release_lock_not_held(pdf):
    with pytest.raises(RuntimeError):
        pdf._release_lock()
    # Another thread's hold survives a stray release from this one.
    held, release, finished = threading.Event(), threading.Event(), threading.Event()

    def holder():
        pdf._acquire_lock()
        held.set()
        release.wait(10)
        pdf._release_lock()
        finished.set()

    th = threading.Thread(target=holder, daemon=True)
    th.start()
    assert held.wait(10)
    try:
        with pytest.raises(RuntimeError):
            pdf._release_lock()
        t2, done = call_in_thread(lambda: pdf.pdf_version)
        assert not done.wait(0.3)
    finally:
        release.set()
    assert finished.wait(10)
    assert done.wait(10)
    th.join()
    t2.join()


DEADLOCK = (
    "Deadlock avoided: this thread holds the lock of one Pdf and needs the lock of another, "
    "which is held by a thread that is waiting for the first. Code that runs while a Pdf is "
    "locked, such as a callback or the body of a `with pdf.lock()` block, may only use that Pdf."
)


def test_acquire_lock_refuses_a_wait_cycle():
    x, y = core.Pdf.new(), core.Pdf.new()
    x_held, got_y = threading.Event(), threading.Event()

    def a():
        x._acquire_lock()
        x_held.set()
        y._acquire_lock()  # waits for the main thread
        got_y.set()
        y._release_lock()
        x._release_lock()

    y._acquire_lock()
    th = threading.Thread(target=a, daemon=True)
    th.start()
    assert x_held.wait(10)
    time.sleep(0.3)  # let the other thread start waiting for y
    try:
        with pytest.raises(RuntimeError) as info:
            x._acquire_lock()
        assert str(info.value) == DEADLOCK
        assert not got_y.is_set()
    finally:
        y._release_lock()
    assert got_y.wait(10)
    th.join()
