#!/usr/bin/env python3
"""No instruction beyond the base class can run on the dispatcher's m1 path.

Disassembles the dispatcher module and follows every direct call and jump
from the code that runs on any processor: the exports, the dispatcher's own
functions (the choice, the first-call entries, the version records) and the
m1 part's entry points (nuq_m1_<name>). No function reached may belong to
the v2 part, and none may hold an AVX (VEX-encoded, 256-bit) instruction, a
BMI1/BMI2 instruction, popcnt or lzcnt. (tzcnt is allowed: older processors
run its encoding as bsf, and the compiler uses it only where the two agree.)
As a check of the check, the same walk from the v2 entry points must find
AVX2 instructions.

  check_m1_path.py <objdump> <module>
"""
import bisect
import re
import subprocess
import sys

FORBIDDEN = {"andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "mulx", "pdep", "pext", "rorx",
             "sarx", "shlx", "shrx", "popcnt", "lzcnt"}
PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "data16", "data32", "addr16", "addr32",
            "notrack", "bnd", "cs", "ds", "es", "ss", "fs", "gs"}
HEADER = re.compile(r"^([0-9a-f]+) <(.+)>:$")
BRANCH = re.compile(r"^(call|jmp|j[a-z]{1,3}|loop[a-z]*)[lwq]?\s+([0-9a-f]+)\b")


def parse(objdump, module):
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True,
                         capture_output=True, text=True).stdout
    funcs = {}  # start -> (name, [instruction texts])
    current = None
    for line in out.splitlines():
        m = HEADER.match(line)
        if m:
            current = int(m.group(1), 16)
            funcs[current] = (m.group(2), [])
            continue
        if current is None:
            continue
        m = re.match(r"^\s*([0-9a-f]+):\t(.*)$", line)
        if m and m.group(2).strip():
            funcs[current][1].append(m.group(2).strip())
    return funcs


def mnemonic(text):
    words = text.split()
    while words and words[0] in PREFIXES:
        words = words[1:]
    return words[0] if words else ""


def walk(funcs, roots):
    starts = sorted(funcs)
    seen = set()
    todo = list(roots)
    while todo:
        f = todo.pop()
        if f in seen:
            continue
        seen.add(f)
        for text in funcs[f][1]:
            m = BRANCH.match(" ".join(w for w in text.split() if w not in PREFIXES))
            if not m:
                continue
            target = int(m.group(2), 16)
            i = bisect.bisect_right(starts, target) - 1
            if i >= 0:
                todo.append(starts[i])
    return seen


def bad_instructions(funcs, reached):
    bad = []
    for f in reached:
        for text in funcs[f][1]:
            op = mnemonic(text)
            if "%ymm" in text or "%zmm" in text or op in FORBIDDEN or (op.startswith("v") and op not in ("verr", "verw")):
                bad.append(f"{funcs[f][0]}: {text}")
                break
    return bad


def main():
    objdump, module = sys.argv[1], sys.argv[2]
    funcs = parse(objdump, module)
    name = {f: funcs[f][0] for f in funcs}

    def plain(n):  # the name behind win32's decoration (_name@bytes)
        n = re.sub(r"@\d+$", "", n)
        return n[1:] if n.startswith("_") and (n.startswith("_nuq") or n.startswith("__Z")) else n

    def in_v2(n):
        p = plain(n)
        return p.startswith("nuq_v2_") or p.startswith("nuq.v2.") or n.startswith("nuq.v2.")

    exports = re.compile(r"^(nuqs[A-Za-z0-9_]+|nuqchGetLibVersion)$")
    m1_roots = [f for f in funcs if plain(name[f]).startswith("nuq_m1_") or exports.match(plain(name[f]))
                or "nuq8dispatch" in name[f]]
    v2_roots = [f for f in funcs if plain(name[f]).startswith("nuq_v2_")]
    failures = []
    if len([f for f in m1_roots if plain(name[f]).startswith("nuq_m1_")]) != 65:
        failures.append("expected the 65 entry points of the m1 part")
    if len(v2_roots) != 65:
        failures.append("expected the 65 entry points of the v2 part")

    reached = walk(funcs, m1_roots)
    crossing = sorted(name[f] for f in reached if in_v2(name[f]))
    failures += [f"the m1 path reaches the v2 part: {n}" for n in crossing[:10]]
    failures += [f"the m1 path reaches {b}" for b in sorted(bad_instructions(funcs, reached))[:20]]

    reached_v2 = walk(funcs, v2_roots)
    if not any("%ymm" in t for f in reached_v2 for t in funcs[f][1]):
        failures.append("no 256-bit instruction found on the v2 path: the walk sees nothing")

    if failures:
        print(f"{module}:\n  " + "\n  ".join(failures))
        return 1
    print(f"{module}: {len(reached)} functions on the m1 path, none beyond the base class; "
          f"{len(reached_v2)} on the v2 path")
    return 0


if __name__ == "__main__":
    sys.exit(main())
