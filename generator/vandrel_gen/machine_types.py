"""Machine-level classification of metadata type references.

Every parameter, result, field and typedef is reduced to one CType: what it
is at the machine level (an integer of some width and sign, a pointer, a
structure by value ...), as the metadata's native types give it. Interface
references and Windows Runtime types are pointers; the one-byte bool keeps
its identity; the rules add BOOL's and BOOLEAN's and WCHAR's sign.
"""
from dataclasses import dataclass
from typing import Optional

from . import rules
from .catalogue import Record

NATIVE = {
    # name: (kind, width, signed)
    "Void": ("void", 0, False),
    "Boolean": ("cbool", 1, False),
    "SByte": ("int", 1, True),
    "Byte": ("int", 1, False),
    "Int16": ("int", 2, True),
    "UInt16": ("int", 2, False),
    "Char": ("char16", 2, rules.CHAR16_SIGNED),
    "Int32": ("int", 4, True),
    "UInt32": ("int", 4, False),
    "Int64": ("int", 8, True),
    "UInt64": ("int", 8, False),
    "IntPtr": ("int", 8, True),
    "UIntPtr": ("int", 8, False),
    "Single": ("f32", 4, True),
    "Double": ("f64", 8, True),
    "Guid": ("guid", 16, False),
    "String": ("ptr", 8, False),
}


@dataclass(frozen=True)
class CType:
    kind: str  # void int bool32 bool8 cbool char16 f32 f64 ptr fnptr struct guid array
    width: int = 0  # bytes, for scalars
    signed: bool = False
    record: Optional[Record] = None  # struct: the record by value
    pointee: Optional["CType"] = None  # ptr: what it points to, when known
    elem: Optional["CType"] = None  # array element
    count: int = 0  # array length
    name: str = ""  # the typedef or callback name it came from, if any


VOID = CType("void")
PTR = CType("ptr", 8)


class Classifier:
    def __init__(self, catalogue):
        self.cat = catalogue

    def classify(self, ref, context=None):
        kind = ref["Kind"]
        if kind == "Native":
            k, w, s = NATIVE[ref["Name"]]
            return CType(k, w, s)
        if kind in ("PointerTo", "LPArray"):
            child = rules.pointer_target(ref)
            pointee = None
            if child["Kind"] in ("ApiRef", "Native"):
                inner = self.classify(child, context)
                if inner.kind in ("struct", "guid"):
                    pointee = inner
            return CType("ptr", 8, pointee=pointee)
        if kind == "Array":
            elem = self.classify(ref["Child"], context)
            return CType("array", elem=elem, count=ref["Shape"]["Size"] if ref.get("Shape") else 1)
        if kind == "MissingClrType":
            return PTR
        if kind != "ApiRef":
            raise ValueError(f"unknown type reference {ref}")
        if ref.get("TargetKind") == "Com":
            return PTR
        target = self.cat.lookup(ref, context)
        if target is None:
            raise ValueError(f"unresolved reference {ref}")
        if isinstance(target, Record):
            return CType("struct", record=target)
        tk = target["Kind"]
        if tk == "FunctionPointer":
            return CType("fnptr", 8, name=target["Name"])
        if tk == "Com":
            return PTR
        if tk == "ComClassID":
            # A COM class by value does not occur; it is an empty type.
            return CType("int", rules.COM_CLASS_SIZE, False, name=target["Name"])
        if tk == "Enum":
            k, w, s = NATIVE[target["IntegerBase"]]
            return CType(k, w, s, name=target["Name"])
        if tk == "NativeTypedef":
            name = target["Name"]
            inner = self.classify(target["Def"], None)
            kind = rules.TRUTH_TYPEDEFS.get((ref["Api"], name), inner.kind)
            return CType(kind, inner.width, inner.signed, inner.record, inner.pointee,
                         inner.elem, inner.count, name=name)
        raise ValueError(f"unknown target kind {tk} for {ref}")
