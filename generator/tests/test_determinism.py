"""The generator's output depends on its inputs alone: two runs over the whole
metadata with different string-hash seeds write the same files, byte for
byte (its folder in the VANDREL_WINMETA environment variable)."""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
WINMETA = os.environ.get("VANDREL_WINMETA", os.path.join(ROOT, "..", "shared", "winmeta"))


class Determinism(unittest.TestCase):
    def test_same_output_under_other_hash_seeds(self):
        with tempfile.TemporaryDirectory() as top:
            runs = []
            for seed in ("1", "2"):
                out = os.path.join(top, seed)
                env = dict(os.environ, PYTHONHASHSEED=seed, PYTHONPATH=os.path.join(ROOT, "generator"))
                command = [sys.executable, "-m", "vandrel_gen", "--winmeta", WINMETA,
                           "--trampolines", os.path.join(ROOT, "bindings", "common", "trampolines.txt"),
                           "--order", os.path.join(ROOT, "bindings", "registration", "order.txt"),
                           "--units", "16", "--signature-units", "4", "--out", out,
                           "--dump", os.path.join(top, seed + ".jsonl")]
                runs.append((out, subprocess.Popen(command, env=env)))
            for _, run in runs:
                self.assertEqual(run.wait(timeout=240), 0)
            (first, _), (second, _) = runs
            names = sorted(os.listdir(first))
            self.assertEqual(names, sorted(os.listdir(second)))
            self.assertGreater(len(names), 20)
            _, differ, errors = filecmp.cmpfiles(first, second, names, shallow=False)
            self.assertEqual((differ, errors), ([], []))
            self.assertTrue(filecmp.cmp(os.path.join(top, "1.jsonl"), os.path.join(top, "2.jsonl"), shallow=False),
                            "the dumps differ")


if __name__ == "__main__":
    unittest.main()
