"""Loading the Win32 metadata catalogue: one JSON file per namespace.

Only what an x64 program can use is kept: an item whose Architectures list is
non-empty and lacks X64 is dropped, so every name stands for its x64 variant.
"""
import json
import os


def usable_on_x64(item):
    arches = item.get("Architectures") or []
    return not arches or "X64" in arches


class Record:
    """A struct or union: top-level, or nested inside one (then `owner` is the
    top-level record and `path` the names of the nested types leading to it)."""

    def __init__(self, data, namespace, owner=None, path=()):
        self.data = data
        self.name = data["Name"]
        self.namespace = namespace
        self.kind = data["Kind"]  # Struct, Union
        self.owner = owner or self
        self.path = path
        self.nested = {}
        for sub in data.get("NestedTypes") or []:
            if sub["Kind"] in ("Struct", "Union"):
                self.nested[sub["Name"]] = Record(sub, namespace, self.owner, path + (sub["Name"],))

    @property
    def is_nested(self):
        return self.owner is not self

    @property
    def fields(self):
        return self.data["Fields"]

    def __repr__(self):
        return f"Record({'.'.join((self.owner.name,) + self.path)})"


class Catalogue:
    def __init__(self, folder):
        self.folder = folder
        self.namespaces = {}  # namespace -> {"Constants", "Types", "Functions"}
        self.types = {}  # (namespace, name) -> type dict (x64 variant)
        self.records = {}  # (namespace, name) -> Record
        for file in sorted(os.listdir(folder)):
            if not file.endswith(".json"):
                continue
            ns = file[: -len(".json")]
            with open(os.path.join(folder, file), encoding="utf-8") as f:
                data = json.load(f)
            types = [t for t in data["Types"] if usable_on_x64(t)]
            self.namespaces[ns] = {
                "Constants": data["Constants"],
                "Types": types,
                "Functions": [fn for fn in data["Functions"] if usable_on_x64(fn)],
            }
            for t in types:
                self.types[(ns, t["Name"])] = t
                if t["Kind"] in ("Struct", "Union"):
                    self.records[(ns, t["Name"])] = Record(t, ns)
        self.text_encodings = {}
        path = os.path.join(folder, "text-encodings.tsv")
        with open(path, encoding="utf-8") as f:
            next(f)
            for line in f:
                name, ns, encoding, _source = line.rstrip("\n").split("\t")
                self.text_encodings[(ns, name)] = encoding

    def lookup(self, ref, context=None):
        """The type an ApiRef names: a nested Record when it is declared inside
        the referencing record, else the top-level type dict or Record."""
        name = ref["Name"]
        parents = ref.get("Parents") or []
        if context is not None:
            top = context.owner
            node = top
            ok = True
            for p in parents:
                node = node.nested.get(p)
                if node is None:
                    ok = False
                    break
            if ok and name in node.nested:
                return node.nested[name]
        key = (ref["Api"], name)
        if key in self.records:
            return self.records[key]
        return self.types.get(key)
