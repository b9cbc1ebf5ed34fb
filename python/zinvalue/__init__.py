"""Numbers with physical units, computed by the zinvalue library.

    >>> from zinvalue import Q
    >>> print((Q('1200 {KG/H}') * Q('4.18 {KJ/KG-K}') * (Q('90 {C}') - Q('25 {C}'))).to('KW'))
    90.5667 {KW}

Q('25 {C}') or Q(25, 'C') is a quantity; arithmetic and comparisons follow the library's
rules, str() is the library's printed form and repr() text that Q() reads back. Errors are
exceptions: UnitError for a unit the library does not know, DimensionError for quantities
that do not combine, ValueError for text that is no number; the library's own message is
the exception's text. Like the library, the module is for one thread at a time.
"""

import sys as _sys
import types as _types
from collections.abc import MutableMapping as _MutableMapping

from ._zinvalue import Q, Error, UnitError, DimensionError, version
from . import _zinvalue

__all__ = ["Q", "Error", "UnitError", "DimensionError", "units", "params", "ambient_pressure", "version"]


def units(ptype=None):
    """The unit names of a property type ('PRESSURE'), or a dict of every ptype's units."""
    if ptype is None:
        return {name: _zinvalue._units_of(name) for name in _zinvalue._ptypes()}
    return _zinvalue._units_of(ptype)


class _Params(_MutableMapping):
    """The library's global parameters by name: Q for numbers, str, bool, lists, None."""

    def __getitem__(self, name):
        return _zinvalue._param_get(name)

    def __setitem__(self, name, value):
        _zinvalue._param_set(name, value)

    def __delitem__(self, name):
        _zinvalue._param_delete(name)

    def __contains__(self, name):
        return isinstance(name, str) and _zinvalue._param_contains(name)

    def __iter__(self):
        return iter(sorted(_zinvalue._param_names()))

    def __len__(self):
        return _zinvalue._param_count()

    def __repr__(self):
        return "zinvalue.params(" + ", ".join(sorted(_zinvalue._param_names())) + ")"


params = _Params()


class _Module(_types.ModuleType):
    # A module attribute that reads and writes the library's P_AMB, which gauge units count from.
    @property
    def ambient_pressure(self):
        """The ambient pressure, a Q in Pa; set it with a Q of a pressure or a number of Pa."""
        return Q(_zinvalue._ambient_pressure(), "PA")

    @ambient_pressure.setter
    def ambient_pressure(self, value):
        _zinvalue._set_ambient_pressure(value)


_sys.modules[__name__].__class__ = _Module
