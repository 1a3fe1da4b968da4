"""libpax from Python.

`pax.api` declares every exported C function and datum with its exact types (generated from
the public headers) and returns result codes as they are. `Controller` wraps the common
calls and raises `PaxError` when one fails.
"""

from . import _api as api
from .controller import Controller, PaxError, result_meaning

__all__ = ["api", "Controller", "PaxError", "result_meaning"]
