#!/usr/bin/env python3
"""Every non-temporal store is fenced and every MMX use is closed by emms.

Disassembles a module and walks the control flow of each function: basic
blocks joined by fall-through, conditional and unconditional jumps (a jump
into the function's .cold part continues there); returns, jumps out of the
function (tail calls), indirect jumps and running off the function's end
count as its exits. Then, on every path from the entry to an exit:

  - after a non-temporal store (movnt*, maskmovq, maskmovdqu) the path
    passes an sfence (or mfence) before the exit, so that the streamed
    stores are ordered before whatever the caller does next (a release store
    that lets another thread read the copy);
  - after an instruction that names an MMX register (mm0 to mm7) the path
    passes emms (or femms) before the exit, so that the caller's x87 code
    finds its register stack empty.

The check proves it is not vacuous: in the module it must find the
functions it expects, by name, each with what it is expected to hold (the
streamed copy of every variant with non-temporal stores, the m1 paged copy
reaching them, the m1 trim block copy with MMX registers), and before it
looks at the module it runs itself on small synthetic disassemblies, with
and without the fence or emms on some path, and must fail exactly those
without.

  check_fences.py <objdump> <module> <variant code>...
  check_fences.py --self-test
"""
import re
import subprocess
import sys

PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "data16", "data32", "addr16", "addr32",
            "notrack", "bnd", "cs", "ds", "es", "ss", "fs", "gs"}
HEADER = re.compile(r"^([0-9a-f]+) <(.+)>:$")
LINE = re.compile(r"^\s*([0-9a-f]+):\t(.*)$")
TARGET = re.compile(r"^([0-9a-f]+)\b")

NONTEMPORAL = re.compile(r"^(v?movnt(?!dqa)[a-z]*|maskmovq|v?maskmovdqu)$")
FENCE = {"sfence", "mfence"}
MMX_REGISTER = re.compile(r"%mm[0-7]\b")
MMX_CLEAR = {"emms", "femms"}
RETURN = re.compile(r"^(ret|retq|retl|retw|retn|lret|lretq|lretl)$")
DEAD_END = {"ud2", "ud1", "ud0", "hlt", "int3"}


def parse(text):
    """Functions of an objdump -d --no-show-raw-insn listing, in order:
    [(start, name, [(address, mnemonic, operands)])]."""
    funcs = []
    for line in text.splitlines():
        m = HEADER.match(line)
        if m:
            funcs.append((int(m.group(1), 16), m.group(2), []))
            continue
        m = LINE.match(line)
        if not m or not funcs:
            continue
        words = [w for w in m.group(2).split() if w not in PREFIXES]
        if not words or words[0].startswith("(bad)"):
            continue
        funcs[-1][2].append((int(m.group(1), 16), words[0], " ".join(words[1:])))
    return funcs


class Function:
    def __init__(self, name, insns, cold):
        self.name = name
        self.insns = insns + cold  # the .cold part's instructions follow the main body's
        self.index = {a: i for i, (a, _, _) in enumerate(self.insns)}
        self.main_end = len(insns)

    def successors(self, i):
        """Indices of the instructions that may run after instruction i, and
        whether the function may return (or leave) right after it."""
        _, op, args = self.insns[i]
        last_of_part = i + 1 == self.main_end or i + 1 == len(self.insns)
        fall = [] if last_of_part else [i + 1]
        if RETURN.match(op):
            return [], True
        if op in DEAD_END:
            return [], False
        if op.startswith("jmp") or op.startswith("j") or op.startswith("loop"):
            conditional = not op.startswith("jmp")
            m = TARGET.match(args)
            if m is None or args.startswith("*"):
                # An indirect jump: a tail call or a jump table; either way the
                # state must be clean by then.
                return (fall if conditional else []), True
            target = self.index.get(int(m.group(1), 16))
            out = target is None  # a tail call into another function
            succ = ([] if out else [target]) + (fall if conditional else [])
            return succ, out or (conditional and last_of_part)
        # Running off the end of a part leaves the function.
        return fall, last_of_part

    def unguarded_exits(self, sets, clears):
        """Exits reachable from the entry on a path where `sets` matched an
        instruction with no `clears` after it; and whether `sets` matches
        anything reachable at all."""
        seen = set()
        todo = [(0, False)]
        bad = set()
        reached = False
        while todo:
            i, dirty = todo.pop()
            if (i, dirty) in seen:
                continue
            seen.add((i, dirty))
            _, op, args = self.insns[i]
            if clears(op, args):
                dirty = False
            elif sets(op, args):
                dirty = True
                reached = True
            succ, exits = self.successors(i)
            if exits and dirty:
                bad.add(self.insns[i][0])
            for j in succ:
                todo.append((j, dirty))
        return sorted(bad), reached


def is_nontemporal(op, args):
    return NONTEMPORAL.match(op) is not None


def is_fence(op, args):
    return op in FENCE


def uses_mmx(op, args):
    return MMX_REGISTER.search(args) is not None


def is_mmx_clear(op, args):
    return op in MMX_CLEAR


def functions(listing):
    parsed = parse(listing)
    cold = {}  # a function's name -> the instructions of its .cold parts
    for _, name, insns in parsed:
        m = re.fullmatch(r"(.+)\.cold(\.\d+)?", name)
        if m:
            cold.setdefault(m.group(1), []).extend(insns)
    return [Function(name, insns, cold.get(name, [])) for _, name, insns in parsed
            if insns and not re.fullmatch(r".+\.cold(\.\d+)?", name)]


def analyse(listing):
    """Per function: (name, fence failures, emms failures, has movnt, uses
    MMX, names of the functions it calls or jumps to)."""
    funcs = functions(listing)
    starts = {f.insns[0][0]: f.name for f in funcs}
    results = []
    for f in funcs:
        nt_bad, has_nt = f.unguarded_exits(is_nontemporal, is_fence)
        mmx_bad, has_mmx = f.unguarded_exits(uses_mmx, is_mmx_clear)
        callees = set()
        for _, op, args in f.insns:
            if op.startswith("call") or op.startswith("jmp"):
                m = TARGET.match(args)
                if m and int(m.group(1), 16) in starts:
                    callees.add(starts[int(m.group(1), 16)])
        results.append((f.name, nt_bad, mmx_bad, has_nt, has_mmx, callees))
    return results


def failures_of(results):
    out = []
    for name, nt_bad, mmx_bad, _, _, _ in results:
        out += [f"{name}: a non-temporal store reaches the exit at {a:x} with no sfence" for a in nt_bad]
        out += [f"{name}: an MMX register in use reaches the exit at {a:x} with no emms" for a in mmx_bad]
    return out


# ---- The check of the check -------------------------------------------------

def listing(*funcs):
    """A synthetic objdump listing: each function a name and lines of
    'label: instruction', where a jump names its target label."""
    out = []
    address = 0x1000
    for name, lines in funcs:
        labels = {}
        a = address
        for line in lines:
            label, _, _ = line.partition(":")
            labels[label.strip()] = a
            a += 4
        out.append(f"{address:016x} <{name}>:")
        for line in lines:
            label, _, insn = line.partition(":")
            insn = insn.strip()
            m = re.match(r"^(\S+)\s+@(\S+)$", insn)
            if m:
                where = m.group(2)
                target = labels.get(where, None)
                if target is None:  # another function's label: filled in below
                    insn = f"{m.group(1)} {{{where}}}"
                else:
                    insn = f"{m.group(1)}    {target:x} <{name}+0x{target - address:x}>"
            out.append(f"  {labels[label.strip()]:x}:\t{insn}")
        out.append("")
        address = (a + 0xff) & ~0xff
    text = "\n".join(out)
    starts = {m.group(2): int(m.group(1), 16) for m in re.finditer(r"^([0-9a-f]+) <(.+)>:$", text, re.M)}
    return re.sub(r"\{(.+?)\}", lambda m: f"   {starts[m.group(1)]:x} <{m.group(1)}>", text)


SELF_TESTS = [
    # (what, listing, whether the check must fail)
    ("fence after the stores", listing(("f", ["a: movnti %rax,(%rdi)", "b: sfence", "c: ret"])), False),
    ("no fence", listing(("f", ["a: movnti %rax,(%rdi)", "b: ret"])), True),
    ("fence before the stores only", listing(("f", ["a: sfence", "b: movntq %mm0,(%edi)", "c: emms",
                                                    "d: ret"])), True),
    ("a branch around the fence", listing(("f", ["a: movntdq %xmm0,(%rdi)", "b: je @d", "c: sfence",
                                                 "d: ret"])), True),
    ("a loop of stores, then the fence", listing(("f", ["a: vmovntdq %ymm0,(%rdi)", "b: add $0x20,%rdi",
                                                        "c: cmp %rsi,%rdi", "d: jne @a", "e: sfence",
                                                        "f: vzeroupper", "g: ret"])), False),
    ("stores on one path only, fenced there", listing(("f", ["a: test %rdx,%rdx", "b: je @e",
                                                             "c: movnti %eax,(%edi)", "d: sfence",
                                                             "e: ret $0xc"])), False),
    ("stores on one path, the fence on the other", listing(("f", ["a: test %rdx,%rdx", "b: je @e",
                                                                  "c: movnti %eax,(%edi)", "d: jmp @f",
                                                                  "e: sfence", "f: ret $0xc"])), True),
    ("a tail call before the fence", listing(("g", ["a: ret"]),
                                             ("f", ["a: movntps %xmm0,(%rdi)", "b: jmp @g"])), True),
    ("a fenced tail call", listing(("g", ["a: ret"]),
                                   ("f", ["a: movntps %xmm0,(%rdi)", "b: mfence", "c: jmp @g"])), False),
    ("an indirect jump before the fence", listing(("f", ["a: maskmovq %mm1,%mm0", "b: emms",
                                                         "c: jmp *%eax"])), True),
    ("the fence in the cold part", listing(("f", ["a: movnti %rax,(%rdi)", "b: jne @f.cold", "c: sfence",
                                                  "d: ret"]),
                                           ("f.cold", ["a: sfence", "b: ret"])), False),
    ("no fence in the cold part", listing(("f", ["a: movnti %rax,(%rdi)", "b: jne @f.cold", "c: sfence",
                                                 "d: ret"]),
                                          ("f.cold", ["a: ret"])), True),
    ("a load that is not a store", listing(("f", ["a: movntdqa (%rsi),%xmm0", "b: ret"])), False),
    ("stores after a trap only", listing(("f", ["a: je @c", "b: ret", "c: ud2", "d: movnti %eax,(%rdi)",
                                                "e: ret"])), False),
    ("emms after MMX", listing(("f", ["a: movq (%esi),%mm0", "b: movq %mm0,(%edi)", "c: emms",
                                      "d: ret"])), False),
    ("no emms", listing(("f", ["a: movq (%esi),%mm0", "b: movq %mm0,(%edi)", "c: ret"])), True),
    ("a branch around the emms", listing(("f", ["a: movq (%esi),%mm3", "b: test %eax,%eax",
                                                "c: jne @e", "d: emms", "e: ret $0x8"])), True),
    ("MMX again after the emms", listing(("f", ["a: movq (%esi),%mm0", "b: emms", "c: pxor %mm1,%mm1",
                                                "d: ret"])), True),
    ("SSE registers are not MMX", listing(("f", ["a: movq (%esi),%xmm0", "b: movq %xmm0,(%edi)",
                                                 "c: ret"])), False),
    ("MMX in a loop, emms behind it", listing(("f", ["a: movq (%esi),%mm0", "b: movq %mm0,(%edi)",
                                                     "c: loop @a", "d: emms", "e: ret"])), False),
    ("running off the end", listing(("f", ["a: movq %mm0,(%edi)", "b: call @f"])), True),
]


def self_test():
    wrong = []
    for what, text, must_fail in SELF_TESTS:
        failed = bool(failures_of(analyse(text)))
        if failed != must_fail:
            wrong.append(f"self-test '{what}': the check {'passed' if not failed else 'failed'}, "
                         f"expected it to {'fail' if must_fail else 'pass'}")
    return wrong


# ---- The module ---------------------------------------------------------------

def variant_of(name, own):
    """The processor class a function belongs to: the variant namespace of a
    C++ name, the part prefix of the dispatcher's entry points, or the
    module's own class."""
    m = re.search(r"3nuq2([a-z][0-9])", name) or re.match(r"^_?nuq[._]([a-z][0-9])[._]", name)
    if m:
        return m.group(1)
    return own


# What the module must hold: (what, the variants it applies to (None: each
# of the module's), name pattern, what the function must do).
EXPECTED = [
    ("streamed copy", None, r"copyBytesStreamed", "stores non-temporally"),
    ("paged copy", {"m1"}, r"copyBytesPaged", "reaches non-temporal stores"),
    # The block copy of the in-place trim's move, by any of the names it may
    # keep once the compiler inlines it.
    ("trim block copy", {"m1"}, r"copyRun|copyBlock|moveKept|nuqsTrimC_(8|16)u_I", "uses MMX registers"),
]


def check_module(objdump, module, codes):
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True,
                          capture_output=True, text=True).stdout
    results = analyse(text)
    failures = failures_of(results)
    own = codes[0] if len(codes) == 1 else None
    by_name = {r[0]: r for r in results}
    stores = {r[0] for r in results if r[3]}

    def holds(name, what):
        r = by_name[name]
        if what == "stores non-temporally":
            return r[3]
        if what == "uses MMX registers":
            return r[4]
        return r[3] or any(c in stores for c in r[5])

    found = []
    for what, variants, pattern, must in EXPECTED:
        for code in codes:
            if variants is not None and code not in variants:
                continue
            names = [r[0] for r in results if variant_of(r[0], own) == code and re.search(pattern, r[0])]
            good = [n for n in names if holds(n, must)]
            if not good:
                failures.append(f"expected the {code} {what}, which {must}: "
                                + (f"found only {', '.join(names)}" if names else "found no such function"))
            else:
                found.append(f"the {code} {what} ({len(good)} function{'s' if len(good) > 1 else ''})")
    return results, found, failures


def main():
    wrong = self_test()
    if wrong:
        print("\n".join(wrong))
        return 1
    if sys.argv[1:] == ["--self-test"]:
        print(f"{len(SELF_TESTS)} synthetic functions, each judged as expected")
        return 0
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    objdump, module, codes = sys.argv[1], sys.argv[2], sys.argv[3:]
    results, found, failures = check_module(objdump, module, codes)
    if failures:
        print(f"{module}:\n  " + "\n  ".join(failures))
        return 1
    nt = sorted(r[0] for r in results if r[3])
    mmx = sorted(r[0] for r in results if r[4])
    print(f"{module}: found {'; '.join(found)}")
    print(f"  non-temporal stores, fenced on every path: {', '.join(nt)}")
    print(f"  MMX registers, emms on every path: {', '.join(mmx)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
