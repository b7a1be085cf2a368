"""The master registration order (bindings/registration/order.txt): the steps
that register_all walks, checked against the model, and the globals they
leave behind."""
import re
from dataclasses import dataclass
from typing import Optional

# What each step stores of its area, in the registrar's own order.
MEMBERS = ("constants", "wrappers", "structs", "typedefs", "callbacks", "aliases")
STORES = ("constants", "wrappers", "callbacks", "aliases")


@dataclass
class Step:
    action: str  # "register", "store_<kind>" or "setup"
    area: str  # area key
    type_name: Optional[str] = None  # the type a set-up makes


class Order:
    def __init__(self, path, model):
        self.model = model
        self.areas = {a.key: a for a in model.areas}
        self.steps = []
        self.unregistered = {}  # area key -> reason
        # Each struct and typedef type has a set-up of its own.
        self.setups = {t.name: a.key for a in model.areas for t in a.structs + a.typedefs}
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                self._line(line, f"{path}:{number}")
        self._check_coverage()

    def _area(self, key, where):
        if key not in self.areas:
            raise ValueError(f"{where}: no area {key!r}")
        return key

    def _line(self, line, where):
        text, _, comment = line.partition("#")
        words = text.split()
        if not words:
            return
        head = words[0]
        if head == "unregistered" and len(words) == 2:
            if not comment.strip():
                raise ValueError(f"{where}: an area left out needs its reason")
            self.unregistered[self._area(words[1], where)] = comment.strip()
        elif len(words) == 1 and head.startswith("register_"):
            self.steps.append(Step("register", self._area(head[len("register_"):], where)))
        elif len(words) == 1 and head.startswith("setup_"):
            name = head[len("setup_"):]
            if name not in self.setups:
                raise ValueError(f"{where}: no type {name!r} to set up")
            self.steps.append(Step("setup", self.setups[name], name))
        elif len(words) == 2 and re.fullmatch(r"store_(\w+)", head) and head[6:] in STORES:
            self.steps.append(Step(head, self._area(words[1], where)))
        else:
            raise ValueError(f"{where}: not a registration step: {line.strip()!r}")

    def _check_coverage(self):
        """Every member of every area is stored by some step, or the area is
        named as left out."""
        covered = {key: set() for key in self.areas}  # member kinds, or type names
        for s in self.steps:
            if s.action == "register":
                covered[s.area].update(MEMBERS)
            elif s.action == "setup":
                covered[s.area].add(s.type_name)
            else:
                covered[s.area].add(s.action[len("store_"):])
        missing = []
        for key, area in self.areas.items():
            if key in self.unregistered:
                if covered[key]:
                    missing.append(f"{key} is registered and also named as left out")
                continue
            if not covered[key]:
                missing.append(f"{key} is neither registered nor named as left out")
                continue
            for kind in MEMBERS:
                items = getattr(area, kind)
                if kind in ("structs", "typedefs"):
                    lost = [t.name for t in items if kind not in covered[key] and t.name not in covered[key]]
                else:
                    lost = [] if kind in covered[key] or not items else [kind]
                if lost:
                    missing.append(f"{key}: {', '.join(lost)} not registered")
        if missing:
            raise ValueError("registration order: " + "; ".join(missing))

    def globals(self):
        """Every global the steps leave, with its area and what it holds, in
        the order of its last store: {name: (area key, kind)}."""
        out = {}

        def put(name, key, kind):
            out.pop(name, None)
            out[name] = (key, kind)

        def struct(a, s):
            put(s.name, a.key, "type")
            if s.alias:
                put(s.alias, a.key, "type")

        for s in self.steps:
            a = self.areas[s.area]
            want = {"register": MEMBERS, "setup": ()}.get(s.action, (s.action[len("store_"):],))
            if "constants" in want:
                for c in a.constants:
                    put(c.name, a.key, {"int": "integer", "float": "float"}.get(c.kind, "pointer"))
            if "wrappers" in want:
                for w in a.wrappers:
                    put(w.name, a.key, "function")
            if "structs" in want:
                for t in a.structs:
                    struct(a, t)
            if "typedefs" in want:
                for t in a.typedefs:
                    put(t.name, a.key, "type")
            if s.action == "setup":
                for t in a.structs:
                    if t.name == s.type_name:
                        struct(a, t)
                for t in a.typedefs:
                    if t.name == s.type_name:
                        put(t.name, a.key, "type")
            if "callbacks" in want:
                for c in a.callbacks:
                    put(c.name, a.key, "callback")
            if "aliases" in want:
                for alias, _ in a.aliases:
                    put(alias, a.key, "function")
        return out
