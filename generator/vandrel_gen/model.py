"""The decided model: per area, the globals its registrar stores, with every
value, signature, layout and accessor worked out. Emitting C++ from it needs
no further decisions."""
import struct
import uuid
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from . import kinds, rules
from .catalogue import Catalogue, Record
from .machine_types import CType, Classifier
from .records import Layouts


@dataclass
class Constant:
    name: str
    kind: str  # int float guid record ansi wide bytes
    value: object  # int; float; bytes (records, texts)


@dataclass
class Wrapper:
    name: str
    library: str
    args: List[str]  # argument codes (kinds.WRAPPER_ARGS, or a structure's)
    result: str  # result code (kinds.WRAPPER_RESULTS, or a structure's)
    result_type: Optional[str] = None  # the type whose value a structure result is, if it has a global


@dataclass
class Accessor:
    name: str  # get_i32_at_0 ...
    impl: str  # the accessor kind it specialises (kinds.ACCESSORS)
    offset: int
    extra: object = None  # type name, copy size or bit range


@dataclass
class StructField:
    name: str
    get: Accessor
    set: Accessor


@dataclass
class StructType:
    name: str
    size: int
    fields: List[StructField]
    alias: Optional[str] = None
    newindex: str = ""  # name of the shared assignment function
    is_class: bool = False


@dataclass
class TypedefType:
    name: str
    elem: str  # kinds.ELEMENTS
    size: int


@dataclass
class CallbackType:
    name: str
    args: List[str]
    result: str

    @property
    def trampoline(self):
        return kinds.trampoline(self.args, self.result)


@dataclass
class Area:
    namespace: str
    key: str
    constants: List[Constant] = field(default_factory=list)
    wrappers: List[Wrapper] = field(default_factory=list)
    structs: List[StructType] = field(default_factory=list)
    typedefs: List[TypedefType] = field(default_factory=list)
    callbacks: List[CallbackType] = field(default_factory=list)
    aliases: List[Tuple[str, str]] = field(default_factory=list)  # (alias, wrapper name)

    @property
    def registrar(self):
        return "register_" + self.key


class Model:
    def __init__(self, folder):
        self.cat = Catalogue(folder)
        for key, rule in rules.RECORD_RULES.items():
            if key in self.cat.records:
                self.cat.records[key] = Record(rule(self.cat.records[key].data), key[0])
        self.cls = Classifier(self.cat)
        self.layouts = Layouts(self.cls)
        self.accessors = {}  # name -> Accessor
        self.newindex = {}  # field-set key -> name
        self.newindex_names = set()
        self.areas = []
        self._build()

    # Values.
    def constant(self, ns, c):
        name = c["Name"]
        vt = c["ValueType"]
        value = c["Value"]
        t = c["Type"]
        if vt == "String":
            if t["Kind"] == "Native" and t["Name"] == "Guid":
                return Constant(name, "guid", uuid.UUID(value).bytes_le)
            encoding = rules.text_encoding(ns, name, self.cat.text_encodings[(ns, name)])
            value = rules.text_value(value)
            if (ns, name) in rules.BYTE_TABLES:
                return Constant(name, "bytes", value.encode("latin-1"))
            if encoding == "ansi":
                return Constant(name, "ansi", value.encode("utf-8") + b"\0")
            return Constant(name, "wide", value.encode("utf-16-le") + b"\0\0")
        if vt == "PropertyKey":
            return Constant(name, "record", uuid.UUID(value["Fmtid"]).bytes_le + struct.pack("<I", value["Pid"]))
        if vt == "StructInitializer":
            ct = self.cls.classify(t)
            size = self.layouts.size_align(ct)[0]
            # The initializer's numbers are the record's first bytes, the rest zero.
            return Constant(name, "record", bytes(value).ljust(size, b"\0"))
        ct = self.cls.classify(t)
        if vt in ("Single", "Double") or ct.kind in ("f32", "f64"):
            return Constant(name, "float", rules.float_value(float(value), ct.kind == "f32" or vt == "Single"))
        # The value as the constant's type holds it; a pointer is 64 bits.
        bits, signed = (64, False) if ct.kind in ("ptr", "fnptr") else (8 * ct.width, ct.signed)
        v = int(value) & (1 << bits) - 1
        if signed and v >> (bits - 1):
            v -= 1 << bits
        return Constant(name, "int", rules.lua_integer(v))

    def code(self, table, ct, what, of=None):
        """The code a table of kinds.py gives a type; a structure's by its
        size. ValueError names the type (or `of`) when the table has none."""
        code = kinds.code_of(table, ct)
        if code is None:
            raise ValueError(f"no {what} for {ct if of is None else of}")
        if code == kinds.BY_VALUE:
            return kinds.structure(self.layouts.size_align(ct)[0])
        return code

    # Wrapper signatures.
    def arg_kind(self, ct):
        return self.code(kinds.WRAPPER_ARG_CODES, ct, "argument kind")

    def result_kind(self, ct):
        return self.code(kinds.WRAPPER_RESULT_CODES, ct, "result kind")

    # Callback signatures, by the codes of the trampoline names.
    def callback_arg(self, ct):
        return self.code(kinds.CALLBACK_ARG_CODES, ct, "callback argument code")

    def callback_result(self, ct):
        return self.code(kinds.CALLBACK_RESULT_CODES, ct, "callback result code")

    # Field accessors, shared system-wide by name: the kind, what it takes
    # beside the offset (shown in the name), and the offset.
    def accessor(self, impl, offset, extra=None, shown=None):
        name = f"{impl}_{shown}_at_{offset}" if shown is not None else f"{impl}_at_{offset}"
        acc = self.accessors.get(name)
        if acc is None:
            acc = self.accessors[name] = Accessor(name, impl, offset, extra)
        return acc

    def field_accessors(self, f):
        ct, off = f.ctype, f.offset
        if f.bits:
            b = f.bits
            shown = f"{b.first}_{b.count}_of_u{8 * b.word_width}"
            extra = (b.first, b.count, b.word_width)
            return (self.accessor("get_sbits" if b.signed else "get_bits", off, extra, shown),
                    self.accessor("set_bits", off, extra, shown))
        k = ct.kind
        if k == "ptr" and ct.pointee is not None and not rules.pointer_is_plain(ct.pointee):
            target = rules.reference_name(ct.pointee)
            return self.accessor("get_pref", off, target, target), self.accessor("set_ptr", off)
        if k in ("struct", "guid"):
            target = rules.reference_name(ct)
            size = self.layouts.size_align(ct)[0]
            return (self.accessor("get_ref", off, target, target),
                    self.accessor("set_copy", off, size, str(size)))
        get, set_ = self.code(kinds.FIELD_ACCESSOR_CODES, ct, "accessor", f)
        return self.accessor(get, off), self.accessor(set_, off)

    def struct_type(self, rec, alias=None, is_class=False):
        if is_class:
            return StructType(rec["Name"], rules.COM_CLASS_SIZE, [], None, "newindex_ignore", True)
        size = self.layouts.size(rec)
        fields = []
        for f in self.layouts.flatten(rec):
            if not rules.field_is_bound(f):
                continue
            g, s = self.field_accessors(f)
            fields.append(StructField(f.name, g, s))
        key = tuple((f.name, f.set.name) for f in fields)
        if not fields:
            newindex = "newindex_ignore"
        elif key in self.newindex:
            newindex = self.newindex[key]
        else:
            # Named after the first type with this field set; a later field
            # set of a type with the same name gets a name of its own.
            newindex = "newindex_like_" + rec.name
            n = 2
            while newindex in self.newindex_names:
                newindex = f"newindex_like_{rec.name}_{n}"
                n += 1
            self.newindex[key] = newindex
            self.newindex_names.add(newindex)
        return StructType(rec.name, size, fields, alias, newindex)

    def typedef_type(self, t):
        ct = self.cls.classify(t["Def"])
        elem = self.code(kinds.TYPEDEF_ELEMENT_CODES, ct, "typedef element kind", f"{t['Name']}: {ct}")
        return TypedefType(t["Name"], elem, kinds.ELEMENTS[elem])

    def _build(self):
        cat = self.cat
        bound = [ns for ns in cat.namespaces if rules.namespace_is_bound(ns)]
        wrapper_names = set()
        struct_results = []  # (wrapper, name of the record it returns)
        per_ns_functions = {}
        for ns in bound:
            fns = rules.functions_bound(ns, cat.namespaces[ns]["Functions"])
            per_ns_functions[ns] = fns
            wrapper_names.update(f["Name"] for f in fns)
        for ns in bound:
            data = cat.namespaces[ns]
            area = Area(ns, rules.area_key(ns))
            struct_names = {t["Name"] for t in data["Types"] if t["Kind"] in ("Struct", "Union")}
            type_names = {t["Name"] for t in data["Types"] if t["Kind"] != "Enum"}
            for t in data["Types"]:
                if t["Kind"] == "Enum":
                    base = t["IntegerBase"]
                    for v in t["Values"]:
                        if (ns, v["Name"]) in rules.LEFT_OUT_CONSTANTS:
                            continue
                        area.constants.append(self.constant(ns, {
                            "Name": rules.constant_name(area.key, t, v["Name"]),
                            "Type": {"Kind": "Native", "Name": base},
                            "ValueType": base, "Value": v["Value"]}))
            for c in data["Constants"]:
                if (ns, c["Name"]) not in rules.LEFT_OUT_CONSTANTS:
                    area.constants.append(self.constant(ns, c))

            for fn in per_ns_functions[ns]:
                args = [self.arg_kind(self.cls.classify(p["Type"])) for p in fn["Params"]]
                rt = self.cls.classify(fn["ReturnType"])
                w = Wrapper(fn["Name"], rules.library_name(fn["DllImport"]), args, self.result_kind(rt))
                if rt.kind == "struct" and not rt.record.is_nested:
                    struct_results.append((w, rt.record.name))
                area.wrappers.append(w)

            for t in data["Types"]:
                kind = t["Kind"]
                if (ns, t["Name"]) in rules.LEFT_OUT_TYPES:
                    continue
                if kind in ("Struct", "Union"):
                    added = rules.RECORD_ADDITIONS.get((ns, t["Name"]))
                    if added:
                        area.structs.append(self.struct_type(
                            Record(dict(t, Name=added), ns), rules.struct_alias(added, struct_names, type_names)))
                    area.structs.append(self.struct_type(
                        cat.records[(ns, t["Name"])], rules.struct_alias(t["Name"], struct_names, type_names)))
                elif kind == "ComClassID":
                    area.structs.append(self.struct_type(t, is_class=True))
            for t in data["Types"]:
                if t["Kind"] == "NativeTypedef":
                    area.typedefs.append(self.typedef_type(t))
            if ns == "Foundation":
                for name, elem in rules.FOUNDATION_SCALAR_TYPEDEFS:
                    area.typedefs.append(TypedefType(name, elem, kinds.ELEMENTS[elem]))
            for t in data["Types"]:
                if t["Kind"] == "FunctionPointer":
                    args = [self.callback_arg(self.cls.classify(p["Type"])) for p in rules.callback_params(ns, t)]
                    result = rules.callback_result(ns, t["Name"], self.callback_result(self.cls.classify(t["ReturnType"])))
                    area.callbacks.append(CallbackType(t["Name"], args, result))
            self.areas.append(area)

        # A structure result is a value of its type where that type has a global.
        registered = {s.name for area in self.areas for s in area.structs}
        for w, name in struct_results:
            if name in registered:
                w.result_type = name

        # Function aliases.
        for area in self.areas:
            for w in area.wrappers:
                alias = rules.function_alias(w.name, wrapper_names)
                if alias:
                    area.aliases.append((alias, w.name))
