"""Layout of structs and unions by the MSVC x64 rules, and the flattening of
their members into the fields that scripts see."""
from dataclasses import dataclass
from typing import Optional

from . import rules
from .catalogue import Record
from .machine_types import CType


@dataclass(frozen=True)
class Bits:
    first: int
    count: int
    word_width: int  # bytes of the storage word
    signed: bool


@dataclass(frozen=True)
class Field:
    name: str  # script-visible, after flattening
    offset: int
    ctype: CType
    bits: Optional[Bits] = None


class Layouts:
    def __init__(self, classifier):
        self.cls = classifier
        self._layout = {}  # id(Record) -> (size, align, [offsets])
        self._pack = {}

    # The packing of a record: its own, or the one it inherits from the
    # record it is declared in.
    def packing(self, rec):
        key = id(rec)
        if key not in self._pack:
            own = rec.data.get("PackingSize") or 0
            if not own and rec.is_nested:
                parent = rec.owner
                for name in rec.path[:-1]:
                    parent = parent.nested[name]
                own = self.packing(parent)
            self._pack[key] = own
        return self._pack[key]

    def size_align(self, ct):
        k = ct.kind
        if k in ("int", "bool32", "bool8", "cbool", "char16", "f32", "f64"):
            return ct.width, ct.width
        if k in ("ptr", "fnptr"):
            return 8, 8
        if k == "guid":
            return 16, 4
        if k == "struct":
            size, align, _ = self.layout(ct.record)
            return size, align
        if k == "array":
            size, align = self.size_align(ct.elem)
            return size * ct.count, align
        raise ValueError(f"no size for {ct}")

    def field_ctype(self, rec, field):
        return self.cls.classify(field["Type"], rec)

    def layout(self, rec):
        key = id(rec)
        if key in self._layout:
            return self._layout[key]
        pack = self.packing(rec)
        offsets = []
        end = 0
        align = 1
        for f in rec.fields:
            size, a = self.size_align(self.field_ctype(rec, f))
            if pack:
                a = min(a, pack)
            align = max(align, a)
            if rec.kind == "Union":
                offsets.append(0)
                end = max(end, size)
            else:
                off = (end + a - 1) // a * a
                offsets.append(off)
                end = off + size
        if not rec.fields:
            end = 1
        size = (end + align - 1) // align * align
        result = (size, align, offsets)
        self._layout[key] = result
        return result

    def size(self, rec):
        return self.layout(rec)[0]

    def flatten(self, rec, base=0, prefix=""):
        """The accessible and inaccessible fields of rec in order; members of
        nested record types are replaced by their own fields."""
        out = []
        _, _, offsets = self.layout(rec)
        for f, off in zip(rec.fields, offsets):
            ct = self.field_ctype(rec, f)
            name = f["Name"]
            if ct.kind == "struct" and ct.record.is_nested:
                out.extend(self.flatten(ct.record, base + off, rules.member_prefix(prefix, name)))
                continue
            bitfields = f.get("Bitfields")
            if bitfields:
                for b in bitfields:
                    first = rules.bit_range_first(rec.kind, b["Offset"])
                    out.append(Field(prefix + b["Name"], base + off, ct,
                                     Bits(first, b["Length"], ct.width, ct.signed)))
                continue
            out.append(Field(prefix + name, base + off, ct))
        return out
