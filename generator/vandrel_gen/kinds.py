"""The marshalling vocabularies: the codes the model gives wrapper arguments
and results, callback arguments and results, typedef elements and field
accessors, and the C++ names those codes become in the generated units.

Each code names one kind that bindings/common defines under the name below;
the compiler and the linker check that every name a unit uses exists. A code
means the same wherever it appears: "boolean8" is a BOOLEAN, "i64" a 64-bit
integer, "x64" any 64-bit value (a callback argument), "sN" a structure of N
bytes by value.
"""
import re

# Wrapper arguments and results (bindings/common/invoke.hpp: arg::, res::).
WRAPPER_ARGS = ("ptr", "fnptr", "i8", "i16", "i32", "i64", "f32", "f64")
WRAPPER_RESULTS = ("void", "bool", "boolean8", "i8", "u8", "i16", "u16", "i32", "u32", "i64", "ptr", "f32", "f64")

# Callback arguments and results (bindings/common/callbacks.hpp: param::,
# ret::); a trampoline is named trampoline_<argument codes>_ret_<result code>.
CALLBACK_ARGS = ("x64", "i32", "u32", "u16", "u8", "i8", "bool", "boolean8", "f64")
CALLBACK_RESULTS = ("void", "i32", "i64", "u16", "u8", "cbool", "bool", "boolean8", "ptr",
                    "i32_denied")  # an access check: RPC_S_ACCESS_DENIED when it fails

# Typedef elements and their sizes (bindings/common/elements.def: ELEM_<CODE>).
ELEMENTS = {"ptr": 8, "i64": 8, "i32": 4, "u32": 4, "i16": 2, "u16": 2, "i8": 1, "u8": 1, "f32": 4}

# Field accessors (bindings/common/accessors.cpp: vandrel_<code>), with what
# each takes beside the offset: nothing, the name of a type, a size in bytes
# or a bit range.
ACCESSORS = {
    **{f"get_{t}": None for t in ("i8", "u8", "i16", "u16", "i32", "u32", "i64", "f32", "f64", "ptr")},
    **{f"set_{t}": None for t in ("i8", "i16", "i32", "i64", "f32", "f64", "ptr", "fnptr")},
    "get_pref": "type", "get_ref": "type", "set_copy": "size",
    "get_bits": "bits", "get_sbits": "bits", "set_bits": "bits",
}


def structure(size):
    return f"s{size}"


def structure_size(code):
    """N for the code of a structure of N bytes, else None."""
    m = re.fullmatch(r"s(\d+)", code)
    return int(m.group(1)) if m else None


def cpp(namespace, code):
    """The C++ kind of a code: namespace::Code, or namespace::S<N> for a
    structure of N bytes."""
    size = structure_size(code)
    if size is not None:
        return f"{namespace}::S<{size}>"
    known = {"arg": WRAPPER_ARGS, "res": WRAPPER_RESULTS, "param": CALLBACK_ARGS, "ret": CALLBACK_RESULTS}
    if code not in known[namespace]:
        raise ValueError(f"no {namespace} kind {code!r}")
    return f"{namespace}::{code[0].upper()}{code[1:]}"


def element(code):
    if code not in ELEMENTS:
        raise ValueError(f"no typedef element kind {code!r}")
    return "ELEM_" + code.upper()


def accessor_function(code):
    if code not in ACCESSORS:
        raise ValueError(f"no accessor kind {code!r}")
    return "vandrel_" + code


def trampoline(args, result):
    return "trampoline_" + ("_".join(args) if args else "void") + "_ret_" + result


def trampoline_codes(name):
    """The argument and result codes of a trampoline's name."""
    m = re.fullmatch(r"trampoline_(\w+?)_ret_(\w+)", name)
    if not m:
        raise ValueError(f"not a trampoline name: {name}")
    args = [] if m.group(1) == "void" else m.group(1).split("_")
    # Codes holding "_" (boolean8 has none; i32_denied is a result) are
    # results only, so splitting the arguments at "_" is exact.
    return args, m.group(2)
