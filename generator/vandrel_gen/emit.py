"""Writing the binding units: C++ for the data, GNU assembly for the thunks
that make each wrapper, constructor and accessor a function of its own."""
import os

from . import kinds, rules

STEP_ACTIONS = {"register": "STEP_AREA", "store_constants": "STEP_CONSTANTS", "store_wrappers": "STEP_WRAPPERS",
                "store_callbacks": "STEP_CALLBACKS", "store_aliases": "STEP_ALIASES"}

# Descriptor sizes that the thunks step by; the C++ side checks them.
SIZEOF = {"Wrapper": 56, "StructType": 56, "TypedefType": 32, "CallbackType": 16}

# A struct type's own functions, in the order of families.hpp's TYPE_*; the
# units check it.
TYPE_FUNCTIONS = ("ctor", "tostring", "bnot", "index")


def c_string(data: bytes) -> str:
    out = ['"']
    for b in data:
        ch = chr(b)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def c_text(s: str) -> str:
    return c_string(s.encode("utf-8"))


def length(name: str) -> int:
    """A name's length in bytes, as the C++ side pushes it."""
    return len(name.encode("utf-8"))


def c_int(v: int) -> str:
    if v == -(1 << 63):
        return "(-9223372036854775807LL - 1)"
    return f"{v}LL"


def c_float(v: float) -> str:
    if v != v:
        return "__builtin_nan(\"\")"
    if v in (float("inf"), float("-inf")):
        return ("-" if v < 0 else "") + "__builtin_inf()"
    return v.hex()


def result_type_symbol(name):
    return "result_type_" + name


def signature(w):
    """The template arguments of a wrapper's invoker: result, then arguments."""
    result = kinds.cpp("res", w.result)
    if w.result_type:
        result = f"{result[:-1]}, {result_type_symbol(w.result_type)}>"
    return ", ".join([result] + [kinds.cpp("arg", code) for code in w.args])


def weight(items):
    """The cost of an area's or a part's items in a unit, by which areas are
    split into parts and parts dealt to units."""
    return (len(items.constants) + 4 * len(items.wrappers) + 3 * len(items.callbacks)
            + sum(6 + len(s.fields) for s in items.structs) + 2 * len(items.typedefs))


class Part:
    def __init__(self, area, index):
        self.area = area
        self.index = index  # global part number
        self.constants = []
        self.wrappers = []
        self.structs = []
        self.typedefs = []
        self.callbacks = []
        self.aliases = []  # (name, wrapper index in this part)


def split(area, start, target):
    """The area's items in parts of about `target` weight, order kept."""
    k = max(1, -(-weight(area) // target))
    parts = [Part(area, start + i) for i in range(k)]

    def deal(items, attr):
        n = len(items)
        for i, item in enumerate(items):
            getattr(parts[i * k // n], attr).append(item)

    deal(area.constants, "constants")
    deal(area.wrappers, "wrappers")
    deal(area.structs, "structs")
    deal(area.typedefs, "typedefs")
    deal(area.callbacks, "callbacks")
    where = {}
    for p in parts:
        for i, w in enumerate(p.wrappers):
            where[w.name] = (p, i)
    for alias, wname in area.aliases:
        p, i = where[wname]
        p.aliases.append((alias, i))
    return parts


class Emitter:
    def __init__(self, model, order, out, trampolines, units, signature_units):
        self.m = model
        self.units = units
        self.signature_units = signature_units
        self.order = order
        self.out = out
        self.trampoline_names = trampolines
        self.trampolines = {name: i for i, name in enumerate(trampolines)}
        self.libraries = sorted({w.library for a in model.areas for w in a.wrappers})
        self.library_index = {name: i for i, name in enumerate(self.libraries)}
        self.accessors = sorted(model.accessors.values(), key=lambda a: a.name)
        self.accessor_index = {a.name: i for i, a in enumerate(self.accessors)}
        sizes = {s.size for a in model.areas for s in a.structs} | {t.size for a in model.areas for t in a.typedefs}
        self.lengths = sorted(sizes)
        self.length_index = {n: i for i, n in enumerate(self.lengths)}
        self.texts = {}  # (kind, bytes) -> index
        self.newindex = ["newindex_ignore"]  # index -> name
        self.newindex_index = {"newindex_ignore": 0}
        self.newindex_target = {}  # name -> (part, struct index)
        # Every field name once, in the order of first use.
        self.field_names = list(dict.fromkeys(f.name for a in model.areas for s in a.structs for f in s.fields))
        self.field_name_index = {name: i for i, name in enumerate(self.field_names)}

    def write(self, name, text):
        path = os.path.join(self.out, name)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def run(self):
        os.makedirs(self.out, exist_ok=True)
        total = sum(weight(a) for a in self.m.areas)
        target = max(1, total // (self.units * 2))
        self.parts = []
        self.area_parts = {}
        for area in self.m.areas:
            ps = split(area, len(self.parts), target)
            self.area_parts[area.key] = ps
            self.parts.extend(ps)
        for p in self.parts:
            for i, s in enumerate(p.structs):
                if s.newindex not in self.newindex_index:
                    self.newindex_index[s.newindex] = len(self.newindex)
                    self.newindex.append(s.newindex)
                    self.newindex_target[s.newindex] = (p, i)
        self.signatures = {}
        self.result_types = set()
        for p in self.parts:
            for w in p.wrappers:
                self.signatures.setdefault(signature(w), len(self.signatures))
                if w.result_type:
                    self.result_types.add(w.result_type)
        for p in self.parts:
            for c in p.constants:
                if c.kind in ("ansi", "wide"):
                    self.texts.setdefault((c.kind, c.value), len(self.texts))
        # Parts into units, in order, by weight.
        units = [[] for _ in range(self.units)]
        per_unit = sum(weight(p) for p in self.parts) / self.units
        acc = 0.0
        for p in self.parts:
            u = min(self.units - 1, int(acc / per_unit))
            units[u].append(p)
            acc += weight(p)
        for u, parts in enumerate(units):
            self.write(f"unit{u}.cpp", self.unit_cpp(parts))
            self.write(f"unit{u}.S", self.unit_asm(parts))
        for u in range(self.signature_units):
            self.write(f"signatures{u}.cpp", self.signatures_cpp(u))
        self.write("shared.cpp", self.shared_cpp())
        self.write("shared.S", self.shared_asm())
        self.write("trampolines.cpp", self.trampolines_cpp())
        self.write("registration.cpp", self.registration_cpp())
        self.write("globals.tsv", self.globals_tsv())

    # Units.
    def unit_cpp(self, parts):
        L = ["// Generated from the Win32 metadata. Do not edit.", '#include "families.hpp"', "",
             "using namespace vandrel;", "",
             'extern "C" Library vandrel_libraries[];']
        for k, v in SIZEOF.items():
            L.append(f"static_assert(sizeof({k}) == {v});")
        texts = set()
        for p in parts:
            for c in p.constants:
                if c.kind in ("ansi", "wide"):
                    texts.add(self.texts[(c.kind, c.value)])
        for t in sorted(texts):
            L.append(f'extern "C" const unsigned char vandrel_text_{t}[];')
        for p in parts:
            L.extend(self.part_cpp(p))
        return "\n".join(L) + "\n"

    def part_cpp(self, p):
        n = p.index
        L = ["", f"// {p.area.namespace}"]
        # Records of constants: writable, one per name.
        records = []
        for i, c in enumerate(p.constants):
            if c.kind in ("guid", "record", "bytes"):
                L.append(f"static unsigned char r{n}_{i}[{len(c.value)}] = {{{', '.join(str(b) for b in c.value)}}};")
                records.append(i)
        # One block of names: the constants', then the wrappers'.
        offsets = {}
        block = bytearray()
        for name in [c.name for c in p.constants] + [w.name for w in p.wrappers]:
            offsets.setdefault(name, len(block))
            if offsets[name] == len(block):
                block += name.encode("utf-8") + b"\0"
        if block:
            L.append(f"static const char n{n}[] = {c_string(bytes(block[:-1]))};")
        if p.constants:
            L.append(f"static const Constant c{n}[] = {{")
            for i, c in enumerate(p.constants):
                if c.kind == "int":
                    v, k = f"{{.i = {c_int(c.value)}}}", "CONST_INT"
                elif c.kind == "float":
                    v, k = f"{{.f = {c_float(c.value)}}}", "CONST_FLOAT"
                elif c.kind in ("ansi", "wide"):
                    v, k = f"{{.p = vandrel_text_{self.texts[(c.kind, c.value)]}}}", "CONST_POINTER"
                else:
                    v, k = f"{{.p = r{n}_{i}}}", "CONST_POINTER"
                L.append(f"  {{{v}, {offsets[c.name]}, {length(c.name)}, {k}}},")
            L.append("};")
        if p.wrappers:
            L.append(f'extern "C" {{ Wrapper vandrel_w{n}[] = {{')
            for w in p.wrappers:
                lib = self.library_index[w.library]
                missing_lib = f"function '{w.name}' unavailable; dll '{w.library}' not found"
                missing_fn = f"function '{w.name}' unavailable; not found within dll '{w.library}'"
                L.append(f"  {{0, 0, nullptr, nullptr, &vandrel_libraries[{lib}], n{n} + {offsets[w.name]}, "
                         f"{c_text(missing_lib)}, {c_text(missing_fn)}}},")
            L.append("};}")
            L.append(f"static const NameRef wn{n}[] = {{")
            L.append("".join(f"{{{offsets[w.name]}, {length(w.name)}}}, " for w in p.wrappers))
            L.append("};")
            L.append(f'extern "C" const lua_CFunction vandrel_wf{n}[];')
        if p.structs:
            for i, s in enumerate(p.structs):
                if s.fields:
                    L.append(f"static const Field f{n}_{i}[] = {{")
                    for f in s.fields:
                        L.append(f"  {{{self.field_name_index[f.name]}, "
                                 f"{self.accessor_index[f.get.name]}, {self.accessor_index[f.set.name]}}},")
                    L.append("};")
            L.append(f'extern "C" {{ extern const StructType vandrel_s{n}[]; const StructType vandrel_s{n}[] = {{')
            for i, s in enumerate(p.structs):
                fields = f"f{n}_{i}" if s.fields else "nullptr"
                alias = c_text(s.alias) if s.alias else "nullptr"
                L.append(f"  {{{c_text(s.name)}, {c_text(s.name + '(type)')}, {alias}, {fields}, {s.size}, "
                         f"{len(s.fields)}, {self.length_index[s.size]}, {self.newindex_index[s.newindex]}, "
                         f"{length(s.name)}, {length(s.alias or '')}}},")
            L.append("};}")
            L.append(f'extern "C" const lua_CFunction vandrel_sf{n}[];')
        if p.typedefs:
            L.append(f'extern "C" {{ extern const TypedefType vandrel_t{n}[]; const TypedefType vandrel_t{n}[] = {{')
            for t in p.typedefs:
                L.append(f"  {{{c_text(t.name)}, {c_text(t.name + '(type)')}, {t.size}, "
                         f"{self.length_index[t.size]}, {length(t.name)}, {kinds.element(t.elem)}}},")
            L.append("};}")
            L.append(f'extern "C" const lua_CFunction vandrel_tf{n}[];')
        if p.callbacks:
            L.append(f'extern "C" {{ extern const CallbackType vandrel_cb{n}[]; const CallbackType vandrel_cb{n}[] = {{')
            for cb in p.callbacks:
                if cb.trampoline not in self.trampolines:
                    raise ValueError(f"callback type {cb.name} needs {cb.trampoline}, which is not in the catalogue")
                L.append(f"  {{{c_text(cb.name)}, {self.trampolines[cb.trampoline]}, {length(cb.name)}}},")
            L.append("};}")
            L.append(f'extern "C" const lua_CFunction vandrel_cf{n}[];')
        if p.aliases:
            L.append(f"static const Alias a{n}[] = {{")
            for name, i in p.aliases:
                L.append(f"  {{{c_text(name)}, {i}, {length(name)}}},")
            L.append("};")

        def arr(cond, name):
            return name if cond else "nullptr"
        L.append(f"extern const AreaPart vandrel_part{n};")
        L.append(f"const AreaPart vandrel_part{n} = {{"
                 f"{arr(block, f'n{n}')}, {arr(p.constants, f'c{n}')}, {len(p.constants)}, "
                 f"{arr(p.wrappers, f'vandrel_w{n}')}, {arr(p.wrappers, f'wn{n}')}, "
                 f"{arr(p.wrappers, f'vandrel_wf{n}')}, {len(p.wrappers)}, "
                 f"{arr(p.structs, f'vandrel_s{n}')}, {arr(p.structs, f'vandrel_sf{n}')}, {len(p.structs)}, "
                 f"{arr(p.typedefs, f'vandrel_t{n}')}, {arr(p.typedefs, f'vandrel_tf{n}')}, {len(p.typedefs)}, "
                 f"{arr(p.callbacks, f'vandrel_cb{n}')}, {arr(p.callbacks, f'vandrel_cf{n}')}, {len(p.callbacks)}, "
                 f"{arr(p.aliases, f'a{n}')}, {len(p.aliases)}}};")
        return L

    def unit_asm(self, parts):
        text = ["# Generated from the Win32 metadata. Do not edit.", "\t.text"]
        data = ['\t.section .rdata,"dr"']

        def table(symbol, entries):
            data.append(f"\t.globl {symbol}")
            data.append("\t.p2align 3")
            data.append(f"{symbol}:")
            for e in entries:
                data.append(f"\t.quad {e}")

        def thunks(table_symbol, items, label, descriptors, size, target):
            # One thunk per item: its descriptor in RDX, then the shared body.
            names = []
            for i, item in enumerate(items):
                text.append(f"{label}_{i}:\tleaq {descriptors}+{i * size}(%rip), %rdx\n\tjmp {target(item)}")
                names.append(f"{label}_{i}")
            table(table_symbol, names)

        for p in parts:
            n = p.index
            if p.wrappers:
                thunks(f"vandrel_wf{n}", p.wrappers, f".Lw{n}", f"vandrel_w{n}", SIZEOF["Wrapper"],
                       lambda w: f"vandrel_sig{self.signatures[signature(w)]}")
            if p.structs:
                functions = [(i, fn) for i in range(len(p.structs)) for fn in TYPE_FUNCTIONS]
                names = []
                for i, fn in functions:
                    text.append(f".Ls{n}_{i}_{fn}:\tleaq vandrel_s{n}+{i * SIZEOF['StructType']}(%rip), %rdx\n"
                                f"\tjmp vandrel_struct_{fn}")
                    names.append(f".Ls{n}_{i}_{fn}")
                table(f"vandrel_sf{n}", names)
            if p.typedefs:
                thunks(f"vandrel_tf{n}", p.typedefs, f".Lt{n}", f"vandrel_t{n}", SIZEOF["TypedefType"],
                       lambda _: "vandrel_typedef_ctor")
            if p.callbacks:
                thunks(f"vandrel_cf{n}", p.callbacks, f".Lc{n}", f"vandrel_cb{n}", SIZEOF["CallbackType"],
                       lambda _: "vandrel_callback_ctor")
        return "\n".join(text + data) + "\n"

    def signatures_cpp(self, unit):
        L = ["// Generated from the Win32 metadata. Do not edit.", '#include "invoke.hpp"', "",
             "using namespace vandrel;", ""]
        mine = [(sig, i) for sig, i in self.signatures.items() if i % self.signature_units == unit]
        types = sorted({t for t in self.result_types if any(result_type_symbol(t) + ">" in sig for sig, _ in mine)})
        for t in types:
            L.append(f"static constexpr char {result_type_symbol(t)}[] = {c_text(t)};")
        L.append('extern "C" {')
        for sig, i in mine:
            L.append(f"int vandrel_sig{i}(lua_State* L, Wrapper* w) {{ return invoke<{sig}>(L, w); }}")
        L.append("}")
        return "\n".join(L) + "\n"

    # Shared tables.
    def shared_cpp(self):
        L = ["// Generated from the Win32 metadata. Do not edit.", '#include "families.hpp"', "",
             "using namespace vandrel;", "",
             "// One cache per library-name string.",
             'extern "C" { Library vandrel_libraries[] = {']
        for name in self.libraries:
            L.append(f"  {{0, nullptr, {c_text(name)}}},")
        L.append("};}")
        L.append("")
        L.append("// Every field name: its accessor keys, get_<name>, a NUL, set_<name>.")
        L.append('extern "C" { extern const FieldName vandrel_field_names[]; const FieldName vandrel_field_names[] = {')
        for name in self.field_names:
            L.append(f"  {{{c_text('get_' + name + chr(0) + 'set_' + name)}, {length(name)}}},")
        L.append("};")
        L.append(f"extern const uint32_t vandrel_field_name_count; const uint32_t vandrel_field_name_count = {len(self.field_names)};")
        L.append("}")
        L.append("")
        L.append("// Text constants; equal texts share one copy.")
        L.append('extern "C" {')
        for (kind, value), i in sorted(self.texts.items(), key=lambda kv: kv[1]):
            L.append(f"extern const unsigned char vandrel_text_{i}[];")
            L.append(f"const unsigned char vandrel_text_{i}[{len(value)}] = {c_string(value[:-1])};")
        L.append("}")
        L.append("")
        L.append("// What the units assume of the families.")
        for i, fn in enumerate(TYPE_FUNCTIONS):
            L.append(f"static_assert(TYPE_{fn.upper()} == {i});")
        L.append(f"static_assert(TYPE_FUNCTIONS == {len(TYPE_FUNCTIONS)});")
        for code, size in kinds.ELEMENTS.items():
            L.append(f"static_assert(element_size({kinds.element(code)}) == {size});")
        L.append("")
        L.append("// Room in the globals table for the bindings and the standard libraries.")
        L.append(f"extern const int vandrel_global_count = {self.global_count()};")
        L.append("// The registry's metatables of types and callback types.")
        metatables = sum(len(a.structs) + len(a.typedefs) + len(a.callbacks) for a in self.m.areas)
        L.append(f"extern const int vandrel_metatable_count = {metatables};")
        return "\n".join(L) + "\n"

    def trampolines_cpp(self):
        """The trampoline of every signature of the catalogue, in its order."""
        L = ["// Generated from the trampoline catalogue. Do not edit.", '#include "callbacks.hpp"', "",
             "namespace vandrel {", "", "void* const trampolines[] = {"]
        for name in self.trampoline_names:
            args, result = kinds.trampoline_codes(name)
            kinds_ = ", ".join([kinds.cpp("ret", result)] + [kinds.cpp("param", a) for a in args])
            L.append(f"  reinterpret_cast<void*>(&trampoline<{kinds_}>),  // {name}")
        L.append("};")
        L.append("")
        L.append("}  // namespace vandrel")
        return "\n".join(L) + "\n"

    def global_count(self):
        """The size the globals table is made with: every name the
        registrars store, and the spare room."""
        stores = sum(len(a.constants) + len(a.wrappers) + len(a.structs) + len(a.typedefs)
                     + len(a.callbacks) + len(a.aliases) + sum(1 for s in a.structs if s.alias)
                     for a in self.m.areas)
        return stores + rules.GLOBALS_SPARE

    def shared_asm(self):
        text = ["# Generated from the Win32 metadata. Do not edit.", '#include "bits.h"', "\t.text"]
        data = ['\t.section .rdata,"dr"']
        names = {}
        labels = []
        for i, a in enumerate(self.accessors):
            label = f".La{i}"
            line = f"{label}:\tmovl ${a.offset}, %edx\n"
            extra = kinds.ACCESSORS[a.impl]
            if extra == "type":
                if a.extra not in names:
                    names[a.extra] = f".Ln{len(names)}"
                line += f"\tleaq {names[a.extra]}(%rip), %r8\n"
            elif extra == "size":
                line += f"\tmovl ${a.extra}, %r8d\n"
            elif extra == "bits":
                line += "\tmovl $VANDREL_BITS({}, {}, {}), %r8d\n".format(*a.extra)
            text.append(line + f"\tjmp {kinds.accessor_function(a.impl)}  # {a.name}")
            labels.append(label)
        data.append("\t.globl vandrel_accessors\n\t.p2align 3\nvandrel_accessors:")
        data.extend(f"\t.quad {l}" for l in labels)
        labels = []
        for i, n in enumerate(self.lengths):
            text.append(f".Ll{i}:\tmovl ${n}, %edx\n\tjmp vandrel_len  # len_{n}")
            labels.append(f".Ll{i}")
        data.append("\t.globl vandrel_lengths\n\t.p2align 3\nvandrel_lengths:")
        data.extend(f"\t.quad {l}" for l in labels)
        labels = ["vandrel_newindex_ignore"]
        for name in self.newindex[1:]:
            p, i = self.newindex_target[name]
            text.append(f".Lni_{p.index}_{i}:\tleaq vandrel_s{p.index}+{i * SIZEOF['StructType']}(%rip), %rdx\n"
                        f"\tjmp vandrel_struct_newindex  # {name}")
            labels.append(f".Lni_{p.index}_{i}")
        data.append("\t.globl vandrel_newindex\n\t.p2align 3\nvandrel_newindex:")
        data.extend(f"\t.quad {l}" for l in labels)
        for type_name, label in names.items():
            data.append(f"{label}:\t.asciz {c_text(type_name)}")
        return "\n".join(text + data) + "\n"

    def registration_cpp(self):
        """The areas as lists of parts, and the master registration's steps."""
        L = ["// Generated from the Win32 metadata and the registration order. Do not edit.",
             '#include "families.hpp"', "", "using namespace vandrel;", ""]
        used = {s.area for s in self.order.steps}
        for area in self.m.areas:
            if area.key not in used:
                continue
            parts = self.area_parts[area.key]
            for p in parts:
                L.append(f"extern const AreaPart vandrel_part{p.index};")
            L.append(f"static const AreaPart* const parts_{area.key}[] = "
                     f"{{{', '.join(f'&vandrel_part{p.index}' for p in parts)}}};")
            L.append(f"static const Area area_{area.key} = {{parts_{area.key}, {len(parts)}}};")
        L.append("")
        L.append("extern const RegistrationStep vandrel_registration[];")
        L.append("const RegistrationStep vandrel_registration[] = {")
        for step in self.order.steps:
            if step.action == "setup":
                (p, kind, i), = [(p, kind, i) for p in self.area_parts[step.area]
                                 for kind in ("structs", "typedefs")
                                 for i, t in enumerate(getattr(p, kind)) if t.name == step.type_name]
                action = "STEP_STRUCT" if kind == "structs" else "STEP_TYPEDEF"
                L.append(f"  {{{action}, {i}, &area_{step.area}, &vandrel_part{p.index}}},  // {step.type_name}")
            else:
                L.append(f"  {{{STEP_ACTIONS[step.action]}, 0, &area_{step.area}, nullptr}},")
        L.append("};")
        L.append(f"extern const uint32_t vandrel_registration_steps = {len(self.order.steps)};")
        return "\n".join(L) + "\n"

    def globals_tsv(self):
        """What registration leaves in the globals table, for the tests."""
        L = ["name\tarea\tkind"]
        for name, (area, kind) in self.order.globals().items():
            L.append(f"{name}\t{area}\t{kind}")
        return "\n".join(L) + "\n"
