"""The Python module against the library: quantities, errors, parameters and units."""

import math

import pytest

import zinvalue
from zinvalue import Q


@pytest.mark.parametrize(
    "made, printed, si, magnitude, unit, ptype",
    [
        (Q("25 {C}"), "25 {C}", 298.15, 25.0, "C", "TEMPERATURE"),
        (Q(25, "C"), "25 {C}", 298.15, 25.0, "C", "TEMPERATURE"),
        (Q("2.5 {kg}"), "2.5 {KG}", 2.5, 2.5, "KG", "MASS"),
        (Q(2, "LB"), "2 {LB}", 0.90718474, 2.0, "LB", "MASS"),
        (Q("1 {BAR}"), "1 {BAR}", 1e5, 1.0, "BAR", "PRESSURE"),
        (Q("1.5D3"), "1500 {NONE}", 1500.0, 1500.0, "NONE", "UNTYPED"),
        (Q(2.5), "2.5 {NONE}", 2.5, 2.5, "NONE", "UNTYPED"),
        (Q(7), "7", 7.0, 7, "", "INTEGER"),
        (Q("-3"), "-3", -3.0, -3, "", "INTEGER"),
        (Q(65, "DELTAC"), "65 {DELTAC}", 65.0, 65.0, "DELTAC", "TEMPERATURE_DIFFERENCE"),
        (Q(2, "BAR", ptype="PRESSURE_DIFFERENCE"), "2 {BAR}", 2e5, 2.0, "BAR", "PRESSURE_DIFFERENCE"),
    ],
)
def test_quantities_read_their_units(made, printed, si, magnitude, unit, ptype):
    assert str(made) == printed
    assert made.si == pytest.approx(si, rel=1e-12)
    assert made.magnitude == pytest.approx(magnitude, rel=1e-12)
    assert type(made.magnitude) is type(magnitude)
    assert made.unit == unit
    assert made.ptype == ptype


def test_an_untyped_real_from_text_equals_the_constructed_one():
    # The library reads '1.5D3' with unit 0 and the constructor gives unit 1; both are NONE.
    assert Q("1.5D3") == Q(1500.0)
    assert repr(Q("1.5D3")) == repr(Q(1500.0)) == "Q('1500.0 {NONE}')"


@pytest.mark.parametrize(
    "expression, printed",
    [
        (lambda: Q("2.5 {KG}") + Q("500 {G}"), "3 {KG}"),
        (lambda: Q("2.5 {KG}") - Q("500 {G}"), "2 {KG}"),
        (lambda: Q("2 {KG/S}") * Q("1 {H}"), "7200 {KG}"),
        (lambda: Q("3 {KG}") / 2, "1.5 {KG}"),
        (lambda: 2 * Q("3 {LB}"), "6 {LB}"),
        (lambda: 1 + Q("25 {C}"), "26 {C}"),
        (lambda: Q("25 {C}") + 1, "26 {C}"),
        (lambda: 10 - Q(4), "6"),
        (lambda: 1 / Q("2 {S}"), "0.5 {1/S}"),
        (lambda: Q(2) ** 10, "1024"),
        (lambda: 2 ** Q(3), "8"),
        (lambda: Q("90 {C}") - Q("25 {C}"), "65 {DELTAC}"),
        (lambda: -Q("2.5 {KG}"), "-2.5 {KG}"),
        (lambda: abs(Q("-2.5 {KG}")), "2.5 {KG}"),
        (lambda: Q(7) / 2, "3.5 {NONE}"),
        (lambda: Q(3_000_000_000) + 0, "3e+09 {NONE}"),
        (lambda: Q(True) + 1, "2"),
    ],
)
def test_arithmetic_follows_the_library(expression, printed):
    assert str(expression()) == printed


def test_the_heater_duty_of_the_example_script():
    flow, cp = Q("1200 {KG/H}"), Q("4.18 {KJ/KG-K}")
    rise = Q("90 {C}") - Q("25 {C}")
    duty = flow * cp * rise
    assert str(rise.to("DELTAF")) == "117 {DELTAF}"
    assert str(duty.to("KW")) == "90.5667 {KW}"
    assert str(duty.to("BTU/H")) == "309026 {BTU/H}"
    assert duty.to("KW").magnitude == pytest.approx(90.56666666666666, rel=1e-12)


@pytest.mark.parametrize(
    "a, b, less, equal",
    [
        (Q("1 {KG}"), Q("500 {G}"), False, False),
        (Q("1000 {G}"), Q("1 {KG}"), False, True),
        (Q(2), Q(3), True, False),
        (Q(2), 3, True, False),
        (2.5, Q(2.5), False, True),
        (Q("25 {C}"), 25, False, True),
        (Q("25 {C}"), Q("77 {F}"), False, True),
    ],
)
def test_comparisons(a, b, less, equal):
    assert (a < b) is less
    assert (a == b) is equal
    assert (a != b) is (not equal)
    assert (a <= b) is (less or equal)
    assert (a > b) is (not less and not equal)
    assert (a >= b) is (not less)


def test_quantities_of_different_dimensions_are_unequal_and_unordered():
    metre, second = Q("1 {M}"), Q("1 {S}")
    assert (metre == second) is False
    assert (metre != second) is True
    for compare in (lambda: metre < second, lambda: metre <= second, lambda: metre > second, lambda: metre >= second):
        with pytest.raises(zinvalue.DimensionError, match=r"^cannot compare 1 \{M\} with 1 \{S\}$"):
            compare()
    assert (Q(1) == "1") is False
    with pytest.raises(TypeError):
        Q(1) < "1"


@pytest.mark.parametrize(
    "expression, error, text",
    [
        (lambda: Q("25 {FURLONG}"), zinvalue.UnitError, "unknown unit: '25 {FURLONG}': no unit is named 'FURLONG'"),
        (lambda: Q(1, "FURLONG"), zinvalue.UnitError, "unknown unit: no unit is named 'FURLONG'"),
        (lambda: Q(1, "C", ptype="MASS"), zinvalue.UnitError, "MASS has no unit named 'C'"),
        (lambda: Q(1, "C", ptype="COLOUR"), zinvalue.UnitError, "no property type is named 'COLOUR'"),
        (lambda: Q("1 {KG}").to("FURLONG"), zinvalue.UnitError,
         "!! unknown UOM FURLONG unable to coerce 1 {KG} to {FURLONG}"),
        (lambda: Q("1 {M}") + Q("1 {S}"), zinvalue.DimensionError, "bad number: 1 {M} + 1 {S}"),
        (lambda: Q("25 {C}") + Q("25 {C}"), zinvalue.DimensionError, "bad number: 25 {C} + 25 {C}"),
        (lambda: Q("1 {KG}").to("M"), zinvalue.DimensionError, "!! unable to change the UOM of 1 {KG} to {M}"),
        (lambda: Q("abc"), ValueError, "not a number: 'abc' is not a number"),
        (lambda: Q(" 25 {C}"), ValueError, "text around the number: ' 25 {C}' has blanks around the number"),
        (lambda: Q("25 kg"), ValueError, "text around the number: '25 kg' is more than a number"),
        (lambda: Q("1e400"), ValueError, "out of range: '1e400' is beyond the range of a number"),
        (lambda: Q(1) / 0, ZeroDivisionError, "division by zero"),
        (lambda: Q("1 {KG}") / Q("0 {S}"), ZeroDivisionError, "division by zero"),
        (lambda: Q("1 {KG}") + "1", TypeError, None),
        (lambda: Q("1 {KG}", "KG"), TypeError, "Q(text) takes no unit: the text carries it"),
        (lambda: Q([1]), TypeError, None),
    ],
)
def test_errors_are_exceptions_with_the_librarys_text(expression, error, text):
    with pytest.raises(error) as caught:
        expression()
    if text is not None:
        assert str(caught.value) == text


def test_error_classes():
    assert issubclass(zinvalue.UnitError, zinvalue.Error)
    assert issubclass(zinvalue.DimensionError, zinvalue.Error)
    assert issubclass(zinvalue.Error, ValueError)
    with pytest.raises(ValueError) as caught:
        Q("abc")
    assert not isinstance(caught.value, zinvalue.Error)


@pytest.mark.parametrize(
    "q",
    [
        Q("25 {C}"),
        Q("2.5 {KG}").to("LB"),
        Q("90 {C}") - Q("25 {C}"),
        Q("1200 {KG/H}") * Q("4.18 {KJ/KG-K}") * (Q("90 {C}") - Q("25 {C}")),
        (Q("1200 {KG/H}") * Q("4.18 {KJ/KG-K}") * (Q("90 {C}") - Q("25 {C}"))).to("KW"),
        Q(7),
        Q(-2147483648),
        Q(2.5),
        Q(0.1) + Q(0.2),
        Q("1 {BARG}"),
        Q(1, "PSI") / 3,
    ],
)
def test_repr_round_trips(q):
    again = eval(repr(q), {"Q": Q})
    assert again == q
    assert again.ptype == q.ptype
    assert again.unit == q.unit
    assert again.si == q.si


def test_units():
    pressure = zinvalue.units("PRESSURE")
    assert pressure[0] == "PA"
    assert "PSI" in pressure and "BARG" in pressure
    everything = zinvalue.units()
    assert everything["PRESSURE"] == pressure
    assert everything["UNTYPED"] == ["NONE"]
    assert "MASS" in everything and "KG" in everything["MASS"]
    assert all(everything.values())
    assert zinvalue.units("pressure") == pressure
    with pytest.raises(zinvalue.UnitError, match="^no property type is named 'COLOUR'$"):
        zinvalue.units("COLOUR")


@pytest.fixture
def ambient():
    saved = zinvalue.ambient_pressure
    yield
    zinvalue.ambient_pressure = saved


def test_ambient_pressure_moves_the_gauge_units(ambient):
    assert str(zinvalue.ambient_pressure) == "101325 {PA}"
    assert Q("0 {BARG}").si == pytest.approx(101325)
    zinvalue.ambient_pressure = Q("1 {BAR}")
    assert zinvalue.ambient_pressure.si == 1e5
    assert str(zinvalue.params["P_AMB"].to("BAR")) == "1 {BAR}"
    assert Q("0 {BARG}").si == pytest.approx(1e5)
    zinvalue.ambient_pressure = 90000
    assert zinvalue.ambient_pressure.si == 90000
    with pytest.raises(zinvalue.DimensionError, match=r"^the ambient pressure is a pressure, not 1 \{KG\}$"):
        zinvalue.ambient_pressure = Q("1 {KG}")
    with pytest.raises(TypeError):
        zinvalue.ambient_pressure = "1 bar"
    assert zinvalue.ambient_pressure.si == 90000


@pytest.fixture
def clean_params():
    before = set(zinvalue.params)
    yield
    for name in set(zinvalue.params) - before:
        del zinvalue.params[name]


def test_params_are_a_mapping(clean_params):
    params = zinvalue.params
    assert "P_AMB" in params and "DATE" in params
    count = len(params)
    params["FEED"] = Q("2 {KG/S}")
    params["NAME"] = "E101"
    params["ON"] = True
    params["N"] = 3
    assert len(params) == count + 4
    assert str(params["FEED"]) == "2 {KG/S}"
    assert params["NAME"] == "E101"
    assert params["ON"] is True
    assert params["N"] == 3 and isinstance(params["N"], Q)
    assert params.get("MISSING") is None
    assert sorted(params) == list(params)
    assert {"FEED", "NAME", "ON", "N"} <= set(params)
    del params["FEED"]
    assert "FEED" not in params
    with pytest.raises(KeyError):
        params["FEED"]
    with pytest.raises(KeyError):
        del params["FEED"]
    assert 3 not in params


@pytest.mark.parametrize(
    "name, value, text",
    [
        ("DATE", 3, "!!! param_set: assignment to read-only parameter DATE"),
        ("P_AMB", "high", "!!! param_set: assignment of a string value to a number parameter"),
        ("bad", 1, "!!! param_set: invalid parameter name bad.\n"
                   "!!! Parameters must start with A-Z and contain only A-Z, 0-9, and _."),
    ],
)
def test_params_the_library_refuses(name, value, text, clean_params, ambient):
    with pytest.raises(zinvalue.Error) as caught:
        zinvalue.params[name] = value
    assert str(caught.value) == text


def test_list_parameters_hold_their_items_to_any_depth(clean_params):
    zinvalue.params["L"] = [Q("1 {KG}"), "text", [2, True], ()]
    got = zinvalue.params["L"]
    assert isinstance(got, list) and len(got) == 4
    assert str(got[0]) == "1 {KG}"
    assert got[1] == "text"
    assert got[2][0] == 2 and isinstance(got[2][0], Q) and got[2][1] is True
    assert got[3] == []
    zinvalue.params["L"] = ("only",)
    assert zinvalue.params["L"] == ["only"]


@pytest.mark.parametrize("value", [None, {"a": 1}, [1, object()], 1j])
def test_parameters_refuse_what_the_library_cannot_hold(value, clean_params):
    with pytest.raises(TypeError):
        zinvalue.params["L"] = value
    assert "L" not in zinvalue.params


def test_untyped_and_signs():
    assert str(Q("2.5 {KG}").to("LB").as_untyped()) == "5.51156 {NONE}"
    assert Q("2.5 {KG}").to("LB").as_untyped().ptype == "UNTYPED"
    assert str(+Q("3 {M}")) == "3 {M}"
    with pytest.raises(zinvalue.Error, match=r"^Bad ## expression: both sides are untyped\.$"):
        Q(2.5).as_untyped()
    with pytest.raises(zinvalue.DimensionError):
        -Q("25 {C}")  # an absolute temperature below zero


def test_quantities_are_not_hashable_and_convert_to_float():
    with pytest.raises(TypeError):
        hash(Q(1))
    assert float(Q("1 {KM}")) == 1000.0
    assert math.isclose(float(Q("25 {C}")), 298.15)


def _block(text, name):
    begin, end = f"<!-- BEGIN {name} -->\n", f"<!-- END {name} -->"
    body = text[text.index(begin) + len(begin):text.index(end)]
    return body.split("\n", 1)[1].rsplit("```", 1)[0]  # inside the fence


def test_the_heater_example_is_the_one_in_the_docs_and_prints_its_output():
    import pathlib
    import subprocess
    import sys

    root = pathlib.Path(__file__).resolve().parents[2]
    doc = (root / "docs" / "python.md").read_text()
    program = root / "examples" / "heater.py"
    assert _block(doc, "examples/heater.py") == program.read_text()
    ran = subprocess.run([sys.executable, str(program)], capture_output=True, text=True, check=True)
    assert ran.stderr == ""
    assert ran.stdout == _block(doc, "output")
