"""python3 -m vandrel_gen --winmeta DIR --trampolines FILE --order FILE
                            --units N --signature-units N --out DIR [--dump FILE]"""
import argparse
import gc
import json
import uuid

from .emit import Emitter
from .model import Model
from .registration import Order


def trampoline_names(path):
    """The catalogue of trampolines: one name a line, "#" comments."""
    with open(path, encoding="utf-8") as f:
        return [line.split("#")[0].strip() for line in f if line.split("#")[0].strip()]


def dump(model, path):
    """Every global the registrars store, one JSON object per line."""
    with open(path, "w", encoding="utf-8") as f:
        for a in model.areas:
            def put(**item):
                item["area"] = a.key
                item["namespace"] = a.namespace
                f.write(json.dumps(item) + "\n")
            for c in a.constants:
                v = c.value
                if c.kind == "guid":
                    v = str(uuid.UUID(bytes_le=v)).upper()
                elif c.kind == "ansi":
                    v = v[:-1].decode("utf-8", "replace")
                elif c.kind == "wide":
                    v = v[:-2].decode("utf-16-le", "replace")
                elif isinstance(v, bytes):
                    v = v.hex()
                put(kind="constant", name=c.name, type=c.kind, value=v)
            for w in a.wrappers:
                put(kind="wrapper", name=w.name, library=w.library, args=w.args, result=w.result)
            for s in a.structs:
                put(kind="struct", name=s.name, size=s.size, alias=s.alias, newindex=s.newindex,
                    cls=s.is_class, fields=[[x.name, x.get.name, x.set.name] for x in s.fields])
            for t in a.typedefs:
                put(kind="typedef", name=t.name, elem=t.elem, size=t.size)
            for cb in a.callbacks:
                put(kind="callback", name=cb.name, trampoline=cb.trampoline)
            for alias, wname in a.aliases:
                put(kind="alias", name=alias, target=wname)


def main():
    p = argparse.ArgumentParser(prog="vandrel_gen")
    p.add_argument("--winmeta", required=True)
    p.add_argument("--trampolines", required=True)
    p.add_argument("--order", required=True)
    p.add_argument("--units", type=int, required=True, help="data units (unitNN.cpp and .S)")
    p.add_argument("--signature-units", type=int, required=True, help="units of wrapper invokers")
    p.add_argument("--out", required=True)
    p.add_argument("--dump")
    args = p.parse_args()
    # Everything the generator makes lives until it exits: the cyclic
    # collector would only walk the growing model again and again.
    gc.disable()
    model = Model(args.winmeta)
    Emitter(model, Order(args.order, model), args.out, trampoline_names(args.trampolines),
            args.units, args.signature_units).run()
    if args.dump:
        dump(model, args.dump)


if __name__ == "__main__":
    main()
