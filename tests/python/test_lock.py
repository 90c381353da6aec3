"""Per-document locks: recursion, waiting, deadlock refusal and the owner guard."""

import threading

import pytest

from vexopdf import _core

from test_object import root

DEADLOCK = (
    "Deadlock avoided: this thread holds the lock of one Pdf and needs the lock of another, which "
    "is held by a thread that is waiting for the first. Code that runs while a Pdf is locked, such "
    "as a callback or the body of a `with pdf.lock()` block, may only use that Pdf."
)
NOT_HELD = "cannot release a Pdf lock that this thread does not hold"
TIMEOUT = 10


def run_in_thread(fn):
    """Starts fn in a thread; the returned event is set when it has finished."""
    done = threading.Event()
    errors = []

    def body():
        try:
            fn()
        except BaseException as e:  # reported by the caller
            errors.append(e)
        finally:
            done.set()

    t = threading.Thread(target=body, daemon=True)
    t.start()
    return t, done, errors


def test_recursive_hold_blocks_others_until_last_release():
    pdf = _core.Pdf.new()
    for _ in range(3):
        pdf._acquire_lock()
    t, done, errors = run_in_thread(lambda: repr(root(pdf)))
    pdf._release_lock()
    pdf._release_lock()
    assert not done.wait(0.2), "a guarded call ran while the lock was still held"
    pdf._release_lock()
    assert done.wait(TIMEOUT)
    t.join(TIMEOUT)
    assert errors == []


def test_release_by_another_thread_is_refused_and_keeps_the_hold():
    pdf = _core.Pdf.new()
    pdf._acquire_lock()
    try:
        _, done, errors = run_in_thread(pdf._release_lock)
        assert done.wait(TIMEOUT)
        assert len(errors) == 1 and isinstance(errors[0], RuntimeError)
        assert str(errors[0]) == NOT_HELD
        # The hold survived: another thread's call still has to wait.
        t, done, errors = run_in_thread(lambda: repr(root(pdf)))
        assert not done.wait(0.2)
    finally:
        pdf._release_lock()
    assert done.wait(TIMEOUT)
    t.join(TIMEOUT)
    assert errors == []


def test_release_without_hold_is_refused():
    pdf = _core.Pdf.new()
    with pytest.raises(RuntimeError, match="^cannot release a Pdf lock"):
        pdf._release_lock()
    pdf._acquire_lock()
    pdf._release_lock()
    with pytest.raises(RuntimeError, match="^cannot release a Pdf lock"):
        pdf._release_lock()


def hold_and_ask(first, second, have_first, everyone_ready, out):
    first._acquire_lock()
    have_first.set()
    everyone_ready.wait(TIMEOUT)
    try:
        second._acquire_lock()
    except RuntimeError as e:
        out.append(str(e))
        # The refused thread still holds its own lock, once.
        first._release_lock()
        try:
            first._release_lock()
        except RuntimeError as again:
            out.append(str(again))
        return
    out.append("ok")
    second._release_lock()
    first._release_lock()


@pytest.mark.parametrize("ring", [2, 3])
def test_cycle_of_waits_is_refused_once_and_the_others_proceed(ring):
    pdfs = [_core.Pdf.new() for _ in range(ring)]
    have = [threading.Event() for _ in range(ring)]
    everyone = threading.Event()
    out = []
    threads = [
        threading.Thread(
            target=hold_and_ask,
            args=(pdfs[i], pdfs[(i + 1) % ring], have[i], everyone, out),
            daemon=True,
        )
        for i in range(ring)
    ]
    for t in threads:
        t.start()
    for e in have:
        assert e.wait(TIMEOUT)
    everyone.set()
    for t in threads:
        t.join(TIMEOUT)
        assert not t.is_alive(), "threads hung in a cycle of waits"
    # Exactly the thread whose wait would close the ring is refused.
    assert sorted(out) == sorted([DEADLOCK, NOT_HELD] + ["ok"] * (ring - 1))


def test_guard_locks_documents_of_objects_nested_in_unowned_containers():
    x, y = _core.Pdf.new(), _core.Pdf.new()
    mixed = _core._new_array([root(x), [root(y)]])
    x._acquire_lock()
    try:
        # repr reads the nested objects and so needs x's lock.
        t, done, errors = run_in_thread(lambda: repr(mixed))
        assert not done.wait(0.2)
        # len reads only the container itself: no document lock.
        _, len_done, len_errors = run_in_thread(lambda: len(mixed))
        assert len_done.wait(TIMEOUT)
        assert len_errors == []
    finally:
        x._release_lock()
    assert done.wait(TIMEOUT)
    t.join(TIMEOUT)
    assert errors == []


def test_calls_on_unrelated_documents_do_not_wait():
    x, y = _core.Pdf.new(), _core.Pdf.new()
    x._acquire_lock()
    try:
        _, done, errors = run_in_thread(lambda: repr(root(y)) and len(_core._new_array([1])))
        assert done.wait(TIMEOUT)
        assert errors == []
    finally:
        x._release_lock()
