"""The document enumerations."""

import enum

import pytest

import vexopdf._core as core

ENUMS = [
    ("ObjectStreamMode", [("disable", 0), ("preserve", 1), ("generate", 2)]),
    ("StreamDecodeLevel", [("none", 0), ("generalized", 1), ("specialized", 2), ("all", 3)]),
    ("JSONStreamData", [("none", 0), ("inline", 1), ("file", 2)]),
    (
        "EncryptionMethod",
        [("none", 0), ("unknown", 1), ("rc4", 2), ("aes", 3), ("aesv3", 4)],
    ),
    ("AccessMode", [("default", 0), ("stream", 1), ("mmap", 2), ("mmap_only", 3)]),
]


@pytest.mark.parametrize("name, members", ENUMS)
def test_enum_members(name, members):
    cls = getattr(core, name)
    assert cls.__module__ == "vexopdf._core"
    assert [(m.name, m.value) for m in cls] == members
    for member_name, value in members:
        member = cls(value)
        assert member is getattr(cls, member_name)
        # Plain enumerations: no arithmetic, no flags.
        assert isinstance(member, enum.Enum)
        assert not isinstance(member, int)
        assert not isinstance(member, enum.Flag)
    with pytest.raises(ValueError):
        cls(len(members))
