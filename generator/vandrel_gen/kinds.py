"""The marshalling vocabularies: the codes the model gives wrapper arguments
and results, callback arguments and results, typedef elements and field
accessors, which type takes which code in each of these contexts, and the
C++ names those codes become in the generated units.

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


# The code of each type in each context, by the type's kind (machine_types.
# CType), or its kind and width in bytes, or its kind, width and sign: the
# entry that names the most of these wins. A type a context has no entry for
# is an error. BY_VALUE stands for the code of a structure of the type's size.
# The one-byte bool ("cbool") occurs only in callback types.
BY_VALUE = "sN"

# An integer or UTF-16 unit as its width and sign: a 64-bit one is i64 either way.
SCALARS = {
    ("int", 1, True): "i8", ("int", 1, False): "u8", ("int", 2, True): "i16", ("int", 2, False): "u16",
    ("int", 4, True): "i32", ("int", 4, False): "u32", ("int", 8): "i64",
    ("char16", 2, True): "i16", ("char16", 2, False): "u16",
}

WRAPPER_ARG_CODES = {
    "ptr": "ptr", "fnptr": "fnptr", "array": "ptr",
    ("int", 1): "i8", ("int", 2): "i16", ("int", 4): "i32", ("int", 8): "i64",
    ("char16", 2): "i16",
    ("bool32", 4): "i32", ("bool8", 1): "i8",
    "f32": "f32", "f64": "f64",
    "struct": BY_VALUE, "guid": BY_VALUE,
}

WRAPPER_RESULT_CODES = {
    "void": "void",
    "ptr": "ptr", "fnptr": "ptr",
    **SCALARS,
    "bool32": "bool", "bool8": "boolean8",
    "f32": "f32", "f64": "f64",
    "struct": BY_VALUE, "guid": BY_VALUE,
}

CALLBACK_ARG_CODES = {
    "ptr": "x64", "fnptr": "x64", "array": "x64",
    ("int", 1, True): "i8", ("int", 1, False): "u8", ("int", 2): "u16",
    ("int", 4, True): "i32", ("int", 4, False): "u32", ("int", 8): "x64",
    "char16": "u16",
    "bool32": "bool", "bool8": "boolean8", "cbool": "u8",
    "f64": "f64",
    "struct": BY_VALUE, "guid": BY_VALUE,
}

CALLBACK_RESULT_CODES = {
    "void": "void",
    "ptr": "ptr", "fnptr": "ptr",
    ("int", 1): "u8", ("int", 2): "u16", ("int", 4): "i32", ("int", 8): "i64",
    "char16": "u16",
    "bool32": "bool", "bool8": "boolean8", "cbool": "cbool",
}

TYPEDEF_ELEMENT_CODES = {
    "ptr": "ptr", "fnptr": "ptr",
    **SCALARS,
    "f32": "f32",
}

# A field's getter and setter. A field that holds a record or a GUID, or
# points to one, reads as a reference and is decided by the model; a bit
# range too.
FIELD_ACCESSOR_CODES = {
    "ptr": ("get_ptr", "set_ptr"), "fnptr": ("get_ptr", "set_fnptr"),
    ("int", 1, True): ("get_i8", "set_i8"), ("int", 1, False): ("get_u8", "set_i8"),
    ("int", 2, True): ("get_i16", "set_i16"), ("int", 2, False): ("get_u16", "set_i16"),
    ("int", 4, True): ("get_i32", "set_i32"), ("int", 4, False): ("get_u32", "set_i32"),
    ("int", 8): ("get_i64", "set_i64"),
    ("char16", 2, True): ("get_i16", "set_i16"), ("char16", 2, False): ("get_u16", "set_i16"),
    ("bool32", 4, True): ("get_i32", "set_i32"), ("bool8", 1, False): ("get_u8", "set_i8"),
    "f32": ("get_f32", "set_f32"), "f64": ("get_f64", "set_f64"),
}


def code_of(table, ct):
    """The entry a table of codes has for a classified type, or None."""
    for key in ((ct.kind, ct.width, ct.signed), (ct.kind, ct.width), ct.kind):
        if key in table:
            return table[key]
    return None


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
