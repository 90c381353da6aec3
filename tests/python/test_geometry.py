"""Matrix and Rectangle value types."""

import pickle

import pytest

from vexopdf import _core
from vexopdf._core import Array, Matrix, Rectangle


class TestMatrix:
    def test_construction(self):
        assert Matrix() == Matrix.identity() == Matrix(1, 0, 0, 1, 0, 0)
        assert Matrix().shorthand == (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
        assert Matrix(a=2, b=0, c=0, d=2, e=0, f=0).a == 2
        assert Matrix(Array([1, 2, 3, 4, 5, 6])).shorthand == (1, 2, 3, 4, 5, 6)
        assert Matrix(Array([1, 2, 3, 4, 5, 6]).as_list()).f == 6
        with pytest.raises(ValueError, match="tuple must have 6 elements"):
            Matrix((1, 2, 3))
        with pytest.raises(TypeError):
            Matrix([1, 0, 0, 1, 0, 0])
        with pytest.raises(TypeError, match="could not be converted to Matrix"):
            Matrix(Array([1, 2]))
        with pytest.raises(ValueError, match="ObjectList must have 6 elements"):
            Matrix(Array([1]).as_list())
        with pytest.raises(TypeError, match="Values must be numeric"):
            Matrix(Array([1, 2, 3, 4, 5, _core.Name.A]).as_list())

    def test_arithmetic(self):
        inv = Matrix(2, 0, 0, 4, 10, 20).inverse()
        assert repr(inv) == "vexopdf.Matrix(0.5, -0, -0, 0.25, -5, -5)"
        with pytest.raises(ValueError, match="Matrix is not invertible"):
            Matrix(1, 2, 2, 4, 0, 0).inverse()
        r = Matrix().rotated(90)
        assert (r.a, r.b, r.c, r.d) == (6.123233995736766e-17, 1, -1, 6.123233995736766e-17)
        assert repr(r) == "vexopdf.Matrix(6.12323e-17, 1, -1, 6.12323e-17, 0, 0)"
        r = Matrix().rotated(180)
        assert (r.a, r.b, r.c) == (-1, 1.2246467991473532e-16, -1.2246467991473532e-16)
        assert Matrix().transform((3, 4)) == (3.0, 4.0)
        assert Matrix(1, 0, 0, 1, 5, 6).transform([1, 1]) == (6.0, 7.0)
        assert Matrix(2, 0, 0, 2, 0, 0).transform(Rectangle(0, 0, 1, 1)) == Rectangle(0, 0, 2, 2)
        assert (Matrix().translated(1, 2) @ Matrix().scaled(2, 2)).shorthand == (2, 0, 0, 2, 1, 2)

    def test_python_protocols(self):
        with pytest.raises(ValueError, match="Truth value of Matrix is ambiguous"):
            bool(Matrix())
        assert (Matrix() == "x") is False
        with pytest.raises(TypeError):
            Matrix() @ 3
        m = Matrix(0.1, 0.2, 0.3, 0.4, 0.5, 1 / 3)
        assert pickle.loads(pickle.dumps(m)).shorthand == m.shorthand
        assert "\\begin{bmatrix}" in Matrix()._repr_latex_()
        assert Matrix(1, 2, 3, 4, 5, 6).encode().split() == [b"1", b"2", b"3", b"4", b"5", b"6"]
        assert len(Matrix().as_array()) == 6


class TestRectangle:
    def test_corners_are_kept(self):
        r = Rectangle(10, 20, 0, 0)
        assert (r.llx, r.urx, r.width, r.height) == (10, 0, -10.0, -20.0)
        r.llx = 0
        assert r.width == 0

    @pytest.mark.parametrize(
        "a, b, expected",
        [
            ((0, 0, 1, 1), (2, 2, 3, 3), (2, 2, 1, 1)),
            ((0, 0, 10, 10), (5, -5, 20, 5), (5, 0, 10, 5)),
        ],
    )
    def test_intersection(self, a, b, expected):
        assert Rectangle(*a) & Rectangle(*b) == Rectangle(*expected)

    def test_comparisons(self):
        inner, outer = Rectangle(1, 1, 2, 2), Rectangle(0, 0, 3, 3)
        assert inner <= outer and not outer <= inner and inner <= inner and outer >= inner
        with pytest.raises(TypeError):
            Rectangle(0, 0, 1, 1) < Rectangle(0, 0, 2, 2)
        assert (Rectangle(0, 0, 1, 1) == (0, 0, 1, 1)) is False
        assert hash(Rectangle(0.0, 0, 1, 1)) == hash(Rectangle(-0.0, 0, 1, 1))

    def test_forms(self):
        assert Rectangle(100, 200, 300, 500).to_bbox() == Rectangle(0, 0, 200, 300)
        assert repr(Rectangle(1, 2, 3.5, 4)) == "vexopdf.Rectangle(1.0, 2.0, 3.5, 4.0)"
        assert Rectangle(Array([0, 0, 612, 792])).upper_right == (612.0, 792.0)
        with pytest.raises(TypeError, match="need exactly 4 numeric elements"):
            Rectangle(Array([1, 2, 3]))
        with pytest.raises(TypeError, match="Object is not an array"):
            Rectangle(_core.Dictionary())
        assert len(Array(Rectangle(0, 0, 1, 1))) == 4
        assert len(Rectangle(0, 0, 1, 1).as_array()) == 4
