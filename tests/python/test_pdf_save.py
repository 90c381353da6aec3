"""Saving documents: writer options, output pipelines, encryption, progress."""

import collections
import io
import os
import warnings
import zlib

import pytest

from conftest import document_shape, json_objects, make_pdf, page_objects, stream_object
from vexopdf import _core


@pytest.fixture(name="pdf")
def pdf_fixture():
    return _core.Pdf._open(io.BytesIO(make_pdf(page_objects(3))))


def saved(pdf, **kw):
    out = io.BytesIO()
    pdf._save(out, **kw)
    return out.getvalue()


def reopen(data, **kw):
    return _core.Pdf._open(io.BytesIO(data), **kw)


def object_values(pdf):
    return {k: v for k, v in json_objects(pdf).items() if k.startswith("obj:")}


def test_round_trip_keeps_every_object(pdf):
    before = document_shape(pdf)
    assert len(before) == 9  # with the page tree's /MediaBox made indirect
    again = reopen(saved(pdf))
    assert document_shape(again) == before


@pytest.mark.parametrize("mode", list(_core.ObjectStreamMode.__members__.values()))
def test_object_stream_modes(pdf, mode):
    again = reopen(saved(pdf, object_stream_mode=mode))
    assert document_shape(again) == document_shape(pdf)
    types = {e.type for e in again.get_xref_table().values()}
    assert (2 in types) == (mode == _core.ObjectStreamMode.generate)


def test_file_output_goes_through_the_descriptor(tmp_path, pdf):
    expected = saved(pdf, static_id=True)
    path = tmp_path / "out.pdf"
    with open(path, "wb") as f:
        f.write(b"HEAD")
        pdf._save(f, static_id=True)
        assert f.tell() == 4 + len(expected)
        f.write(b"TAIL")
    assert path.read_bytes() == b"HEAD" + expected + b"TAIL"


class Trickle(io.BytesIO):
    """Accepts at most seven bytes per call."""

    def write(self, b):
        return super().write(bytes(b)[:7])


def test_short_writes_are_continued(pdf):
    out = Trickle()
    pdf._save(out, static_id=True)
    assert out.getvalue() == saved(pdf, static_id=True)


class Sip:
    """A stream that takes at most 1000 bytes per write, and is no BytesIO
    (whose write is handed qpdf's memory itself)."""

    def __init__(self):
        self.out = io.BytesIO()
        self.calls = 0

    def write(self, b):
        self.calls += 1
        return self.out.write(bytes(b[:1000]))

    def flush(self):
        pass


def test_short_writes_of_a_large_block_copy_it_once(pdf):
    # One stream of 400 KB, which qpdf writes in a single large block.
    pdf.Root.Large = _core.Stream(pdf, os.urandom(400_000))
    out = Sip()
    before = _core._test.bytes_copied_for_streams()
    pdf._save(out, static_id=True, compress_streams=False)
    copied = _core._test.bytes_copied_for_streams() - before
    written = len(out.out.getvalue())
    assert out.out.getvalue() == saved(pdf, static_id=True, compress_streams=False)
    assert out.calls >= written // 1000
    # Each byte once; a copy of the rest per call would be some 80 MB.
    assert written <= copied <= 2 * written


class Returns(io.BytesIO):
    def __init__(self, value):
        super().__init__()
        self.value = value

    def write(self, b):
        return self.value


@pytest.mark.parametrize(
    "value, error, message",
    [
        (None, TypeError, r"Unexpected return type of write\(\)"),
        ("3", TypeError, r"Unexpected return type of write\(\)"),
        (10**9, ValueError, "Wrote more bytes than requested"),
    ],
)
def test_bad_write_results(pdf, value, error, message):
    with pytest.raises(error, match=message):
        pdf._save(Returns(value))


def test_write_of_nothing_is_an_error(pdf):
    with pytest.raises((OSError, _core.PdfError)):
        pdf._save(Returns(0))


def test_writer_errors_reach_the_caller(pdf):
    class Failing(io.BytesIO):
        def write(self, b):
            raise KeyError("full")

    with pytest.raises(KeyError, match="full"):
        pdf._save(Failing())


@pytest.mark.parametrize("fails", [False, True])
def test_views_of_written_bytes_do_not_outlive_the_write(pdf, fails):
    kept = []

    class Keeping(io.BytesIO):
        def write(self, b):
            kept.append(b)
            if fails:
                raise KeyError("full")
            return super().write(b)

    if fails:
        with pytest.raises(KeyError, match="full"):
            pdf._save(Keeping())
    else:
        pdf._save(Keeping())
    assert kept
    for view in kept:
        with pytest.raises(ValueError, match="released"):
            bytes(view)


@pytest.mark.parametrize(
    "version, expected",
    [("1.7", ("1.7", 0)), (("1.7", 3), ("1.7", 3)), (["1.7", 5], ("1.7", 5)), ("2.0", ("2.0", 0))],
)
def test_min_and_forced_versions(pdf, version, expected):
    again = reopen(saved(pdf, min_version=version))
    assert (again.pdf_version, again.extension_level) == expected
    forced = reopen(saved(pdf, force_version=version))
    assert (forced.pdf_version, forced.extension_level) == expected


def test_force_version_can_lower(pdf):
    assert reopen(saved(pdf, force_version="1.3")).pdf_version == "1.3"


@pytest.mark.parametrize("version", [17, ("1.7",), ("1.7", 3, 4), (1.7, 0), ("1.7", "3"), ("1.7", 2**40)])
def test_bad_versions(pdf, version):
    with pytest.raises(TypeError, match=r"PDF version must be a tuple: \(str, int\)"):
        pdf._save(io.BytesIO(), min_version=version)


def test_uncompressed_streams(pdf):
    assert b"(page 2) Tj" in saved(pdf, compress_streams=False)
    assert b"(page 2) Tj" not in saved(pdf, compress_streams=True)


def test_decode_level_none_keeps_filtered_data_as_it_is(pdf):
    flated = reopen(saved(pdf))
    data = saved(flated, compress_streams=False)
    assert b"/FlateDecode" in data and b"(page 2) Tj" not in data
    data = saved(flated, compress_streams=False, stream_decode_level=_core.StreamDecodeLevel.generalized)
    assert b"/FlateDecode" not in data and b"(page 2) Tj" in data


def test_normalized_content():
    objects = page_objects(1)
    objects[4] = stream_object(b"BT\r\n/F1 12 Tf\r\nET\r\n")
    pdf = reopen(make_pdf(objects))
    assert b"BT\n/F1 12 Tf\nET\n" in saved(pdf, normalize_content=True, compress_streams=False)
    assert b"BT\r\n/F1 12 Tf" in saved(pdf, compress_streams=False)


def test_linearized_and_qdf(pdf):
    lin = reopen(saved(pdf, linearize=True))
    assert lin.is_linearized
    assert lin.check_linearization(io.StringIO())
    assert saved(pdf, qdf=True).startswith(b"%PDF-1.7\n%\xbf\xf7\xa2\xfe\n%QDF-1.0")


@pytest.mark.parametrize("linearize", [False, True])
def test_an_object_of_another_document_fails_the_save(pdf, linearize):
    # The module's own stores refuse one; qpdf's helpers may still leave one.
    # A linearized save looks objects up by number: it would write this
    # document's own object 4 in the place of the other's.
    other = reopen(make_pdf({**page_objects(1), 4: b"<< /Stray true >>"}))
    stray = _core._new_dictionary({"/Stray": other.get_object(4, 0)})
    _core._test.store_unchecked(pdf.Root, "/Extra", stray)
    with pytest.raises(_core.ForeignObjectError, match="different vexopdf.Pdf found while writing"):
        pdf._save(io.BytesIO(), linearize=linearize)
    del pdf.Root.Extra
    assert reopen(saved(pdf, linearize=linearize)).Root.Pages.Count == 3


def test_ids(pdf):
    assert saved(pdf, static_id=True) == saved(pdf, static_id=True)
    assert saved(pdf, deterministic_id=True) == saved(pdf, deterministic_id=True)


def test_bools_are_only_bools(pdf):
    with pytest.raises(TypeError):
        pdf._save(io.BytesIO(), linearize=1)
    with pytest.raises(TypeError):
        pdf._save(io.BytesIO(), progress=5)


def test_conflicting_options(pdf):
    with pytest.raises(ValueError, match="cannot save with both normalize_content and linearize"):
        pdf._save(io.BytesIO(), normalize_content=True, linearize=True)
    # The encryption check comes first.
    with pytest.raises(ValueError, match="cannot save with encryption and normalize_content or stream_decode_level"):
        pdf._save(io.BytesIO(), normalize_content=True, linearize=True, encryption={})
    with pytest.raises(ValueError, match="cannot save with encryption and normalize_content or stream_decode_level"):
        pdf._save(io.BytesIO(), stream_decode_level=_core.StreamDecodeLevel.none, encryption={})


def test_progress_reports_percentages(pdf):
    seen = []
    pdf._save(io.BytesIO(), progress=seen.append)
    assert seen and all(isinstance(p, int) for p in seen)
    assert seen[-1] == 100 and seen == sorted(seen)


def test_progress_that_raises_stops_the_save(pdf):
    def stop(p):
        raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        pdf._save(io.BytesIO(), progress=stop)


# ---------------------------------------------------------------- encryption

Allow = collections.namedtuple(
    "Allow",
    "accessibility extract modify_assembly modify_annotation modify_form modify_other "
    "print_lowres print_highres",
)
Encryption = collections.namedtuple("Encryption", "owner user R allow aes metadata")
ALL = Allow(*([True] * 8))
NONE = Allow(*([False] * 8))


def test_empty_settings_encrypt_with_r6_and_nothing_allowed(pdf):
    again = reopen(saved(pdf, encryption={}))
    data = again._encryption_data
    assert (data["R"], data["V"]) == (6, 5)
    assert data["stream"] == _core.EncryptionMethod.aesv3
    assert not any(getattr(again, "_allow_" + n) for n in Allow._fields if n != "accessibility")


# qpdf names the methods of crypt filters only, which come with V 4 and up.
@pytest.mark.parametrize("R, method", [(2, "none"), (3, "none"), (4, "aes"), (5, "aesv3"), (6, "aesv3")])
def test_each_level_round_trips(pdf, R, method):
    settings = {"R": R, "owner": "own", "user": "use", "allow": ALL}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        data = saved(pdf, encryption=settings)
    assert [str(w.message) for w in caught] == (["Encryption R=5 is deprecated"] if R == 5 else [])
    with pytest.raises(_core.PasswordError):
        reopen(data)
    user = reopen(data, password="use")
    assert user.user_password_matched and not user.owner_password_matched
    assert user._encryption_data["R"] == R
    assert user._encryption_data["stream"] == getattr(_core.EncryptionMethod, method)
    assert user._allow_extract and user._allow_print_highres
    owner = reopen(data, password="own")
    assert owner.owner_password_matched
    shape = document_shape(owner)
    if R >= 5:
        assert shape[0].pop("/Extensions")["/ADBE"]["/BaseVersion"] == "/1.7"
    assert shape == document_shape(pdf)


def test_record_and_print_permissions(pdf):
    low = NONE._replace(print_lowres=True)
    rec = Encryption(owner="o", user="", R=4, allow=low, aes=True, metadata=True)
    again = reopen(saved(pdf, encryption=rec))
    assert again._allow_print_lowres and not again._allow_print_highres
    assert not again._allow_modify_other


def test_preserve_and_remove_encryption(pdf):
    enc = reopen(saved(pdf, encryption={"R": 4, "user": "u", "owner": "o"}), password="o")
    kept = reopen(saved(enc, encryption=True), password="u")
    assert kept._encryption_data["R"] == 4
    removed = reopen(saved(enc, encryption=False))
    assert not removed.is_encrypted and removed._encryption_data == {}
    assert not reopen(saved(enc, encryption=None)).is_encrypted
    with pytest.raises(ValueError, match="can't preserve encryption parameters on a file with no encryption"):
        pdf._save(io.BytesIO(), encryption=True)


@pytest.mark.parametrize(
    "settings, error, message",
    [
        ({"R": 7}, ValueError, "Invalid encryption level: must be 2, 3, 4 or 6"),
        ({"R": 1}, ValueError, "Invalid encryption level: must be 2, 3, 4 or 6"),
        ({"R": True}, ValueError, "Invalid encryption level: must be 2, 3, 4 or 6"),
        ({"R": 2**70}, ValueError, "Invalid encryption level: must be 2, 3, 4 or 6"),
        ({"R": "6"}, TypeError, "Encryption level 'R' must be an integer"),
        ({"R": 6.0}, TypeError, "Encryption level 'R' must be an integer"),
        ({"aes": 1}, TypeError, "aes must be bool"),
        ({"metadata": "yes"}, TypeError, "metadata must be bool"),
        ({"R": 3, "metadata": True}, ValueError, "Cannot encrypt metadata when R < 4"),
        ({"R": 3, "aes": True}, ValueError, "Cannot encrypt with AES when R < 4"),
        ({"R": 6, "aes": False}, ValueError, "When R = 6, AES encryption must be enabled"),
        ({"R": 4, "aes": False, "metadata": True}, ValueError,
         "Cannot encrypt metadata unless AES encryption is enabled"),
        ({"owner": None}, ValueError, "Encryption owner may not be None; use empty string\\?"),
        ({"user": "a\x00"}, ValueError, "Encryption user may not contain a NUL character"),
        ({"user": 5}, TypeError, "expected str or bytes"),
        ({"R": 3, "user": "\u4e2d"}, ValueError,
         "Encryption level is R3/R4 and password is not encodable as PDFDocEncoding"),
        ("R6", TypeError, "encryption must be an Encryption object, dict, bool, or None"),
        ([("R", 6)], TypeError, "encryption must be an Encryption object, dict, bool, or None"),
    ],
)
def test_bad_encryption_settings(pdf, settings, error, message):
    with pytest.raises(error, match=message):
        pdf._save(io.BytesIO(), encryption=settings)


KNOWN_SETTINGS = r"the settings are 'R', 'owner', 'user', 'allow', 'aes' and 'metadata'"


@pytest.mark.parametrize(
    "settings, key",
    [
        ({"owner": "own", "usr": "use"}, "'usr'"),  # misspelt: would leave the file open to all
        ({"R": 6, "Owner": "own"}, "'Owner'"),
        ({"owner": "own", "permissions": ALL}, "'permissions'"),
        ({"user": "use", 4: True}, "4"),
    ],
)
def test_unknown_encryption_settings_are_refused_before_writing(pdf, settings, key):
    out = io.BytesIO()
    with pytest.raises(ValueError, match=f"unknown encryption setting {key}; {KNOWN_SETTINGS}"):
        pdf._save(out, encryption=settings)
    assert out.getvalue() == b""


def test_the_six_settings_are_taken(pdf):
    settings = {"R": 4, "owner": "own", "user": "use", "allow": ALL, "aes": True, "metadata": True}
    data = saved(pdf, encryption=settings)
    with pytest.raises(_core.PasswordError):
        reopen(data)
    again = reopen(data, password="use")
    assert again._encryption_data["R"] == 4 and again._allow_modify_other
    assert reopen(data, password="own").owner_password_matched
    # Each alone is taken too, the others keeping their defaults.
    for key, value in settings.items():
        reopen(saved(pdf, encryption={key: value, **({"R": 4} if key != "R" else {})}),
               password="use" if key == "user" else "")


def test_non_bool_permission_is_refused(pdf):
    with pytest.raises((TypeError, RuntimeError)):
        pdf._save(io.BytesIO(), encryption={"allow": ALL._replace(extract=1)})


def test_unicode_password_needs_r5_or_r6(pdf):
    data = saved(pdf, encryption={"R": 6, "user": "\u4e2d\u6587", "owner": "x"})
    assert reopen(data, password="\u4e2d\u6587").user_password_matched
    assert reopen(data, password="\u4e2d\u6587".encode()).user_password_matched
    latin = saved(pdf, encryption={"R": 3, "user": "caf\u00e9", "owner": "x", "aes": False,
                                   "metadata": False})
    assert reopen(latin, password=b"caf\xe9").user_password_matched


# ------------------------------------------------------------ page-tree counts

def pages_tree(depth, count_value):
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    for d in range(depth):
        parent = b"" if d == 0 else b"/Parent %d 0 R " % (1 + d)
        objects[2 + d] = b"<< /Type /Pages /Kids [ %d 0 R ] /Count %d %s>>" % (3 + d, count_value, parent)
    leaf = 2 + depth
    objects[leaf] = b"<< /Type /Page /Parent %d 0 R /MediaBox [ 0 0 10 10 ] >>" % (leaf - 1)
    return make_pdf(objects)


def counts(pdf):
    return [v["value"]["/Count"] for k, v in object_values(pdf).items()
            if isinstance(v.get("value"), dict) and "/Count" in v["value"]]


def test_wrong_counts_are_repaired_after_the_page_list_was_built():
    pdf = reopen(pages_tree(3, 7), inherit_page_attributes=False)
    assert counts(reopen(saved(pdf), inherit_page_attributes=False)) == [7, 7, 7]
    pdf._check_document_structures()  # builds it
    assert counts(reopen(saved(pdf))) == [1, 1, 1]


def test_counts_above_the_depth_limit_are_left_alone():
    pdf = reopen(pages_tree(110, 1))
    pdf._check_document_structures()
    assert counts(reopen(saved(pdf))) == [1] * 110


def test_fd_output_writes_large_documents_whole(tmp_path):
    objects = page_objects(300)
    pdf = reopen(make_pdf(objects))
    path = tmp_path / "big.pdf"
    with open(path, "wb") as f:
        pdf._save(f, static_id=True, compress_streams=False)
    assert path.read_bytes() == saved(pdf, static_id=True, compress_streams=False)
    assert os.path.getsize(path) > 65536


def test_metadata_version_goes_to_the_package(monkeypatch, pdf):
    import vexopdf._cpphelpers

    calls = []
    monkeypatch.setattr(vexopdf._cpphelpers, "update_xmp_pdfversion",
                        lambda *args: calls.append(args))
    pdf._save(io.BytesIO(), force_version="1.6")
    assert calls == [(pdf, "1.6")]
    pdf._save(io.BytesIO(), fix_metadata_version=False)
    assert len(calls) == 1


@pytest.mark.parametrize("compressed", [False, True])
def test_metadata_version_is_rewritten(compressed):
    xmp = b'<x:xmpmeta><rdf:RDF><rdf:Description pdf:PDFVersion="1.4"/></rdf:RDF></x:xmpmeta>'
    body, extra = xmp, b"/Type /Metadata /Subtype /XML "
    if compressed:
        body, extra = zlib.compress(xmp), extra + b"/Filter /FlateDecode "
    data = make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
        2: b"<< /Type /Pages /Kids [] /Count 0 >>",
        3: stream_object(body, extra)})
    again = reopen(saved(reopen(data), force_version="1.6"))
    assert again.Root["/Metadata"].read_bytes() == xmp.replace(b'"1.4"', b'"1.6"')
    # Without the fix the recorded version stays as it was.
    again = reopen(saved(reopen(data), force_version="1.6", fix_metadata_version=False))
    assert again.Root["/Metadata"].read_bytes() == xmp


def test_views_of_qpdfs_buffers_do_not_outlive_the_call(pdf):
    kept = []

    class Keeper(io.BytesIO):
        def write(self, b):
            kept.append(b)
            return super().write(b)

    pdf._save(Keeper())
    assert kept
    with pytest.raises(ValueError):
        bytes(kept[0])

    class KeepReader(io.BytesIO):
        def readinto(self, b):
            kept.append(b)
            return super().readinto(b)

    _core.Pdf._open(KeepReader(saved(pdf)))
    with pytest.raises(ValueError):
        kept[-1][0]
