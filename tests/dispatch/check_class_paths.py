#!/usr/bin/env python3
"""No path of the dispatcher runs an instruction beyond its processor class.

Disassembles the dispatcher module and, for each processor class of the
description (src/frame/processor_classes.h), follows every direct call and
jump from the code that runs on a processor of that class: for the base
class the exports, the dispatcher's own functions (the choice, the
first-call entries, the version records) and the base part's entry points
(nuq_m1_<name>); for every other class its part's entry points
(nuq_s4_<name>, nuq_v2_<name>). No function reached may belong to the part
of another class, and none may hold an instruction of a set that the
class's needs do not promise:

  AVX, AVX2     any VEX-encoded instruction (a v-prefixed mnemonic, a 256-bit
                register): needs nuqCpuAvx2 and nuqCpuYmmState
  AVX-512       a 512-bit or mask register: no class
  BMI1          andn bextr blsi blsmsk blsr: nuqCpuBmi1
  BMI2          bzhi mulx pdep pext rorx sarx shlx shrx: nuqCpuBmi2
  POPCNT        popcnt: nuqCpuPopcnt
  LZCNT         lzcnt (bsr on a processor without it): no class
  SSE3 ... SSE4.2  their 128-bit instructions (pshufb, ptest, pminud,
                pcmpistri, crc32, ...): nuqCpuSse3 ... nuqCpuSse42, or
                nuqCpuAvx2 (every AVX2 processor has them)

tzcnt is allowed on every path: the compiler's `rep bsf` disassembles as
tzcnt, older processors run it as bsf, and the compiler uses it only where
the two agree. So m1 may use none of these; s4 the SSE sets up to SSE4.2
and popcnt; v2 everything but AVX-512 and lzcnt.

As a check of the check, every class must have its 65 entry points, the
walk from the entry points of a class with AVX2 must find 256-bit
instructions, and before it looks at the module the script judges small
synthetic disassemblies (an AVX instruction planted in a function of an
SSE4.2 class, popcnt on the base path, a call across parts, ...) and must
fail exactly those that break the rules.

  check_class_paths.py <objdump> <module> <processor_classes.h>
  check_class_paths.py --self-test <processor_classes.h>
"""
import bisect
import re
import subprocess
import sys

PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "data16", "data32", "addr16", "addr32",
            "notrack", "bnd", "cs", "ds", "es", "ss", "fs", "gs"}
HEADER = re.compile(r"^([0-9a-f]+) <(.+)>:$")
BRANCH = re.compile(r"^(call|jmp|j[a-z]{1,3}|loop[a-z]*)[lwq]?\s+([0-9a-f]+)\b")
ENTRY_POINTS = 65  # every export but the version query, which the dispatcher answers itself

# (set, the needs that allow it (all of them); None: no class, the mnemonics
# (an optional AT&T size suffix b/w/l/q follows), or a test of the text)
SSE3 = "lddqu movddup movshdup movsldup addsubpd addsubps haddpd haddps hsubpd hsubps fisttp monitor mwait"
SSSE3 = ("pshufb palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pabsb pabsw pabsd psignb psignw "
         "psignd pmulhrsw pmaddubsw")
SSE41 = ("ptest pblendw pblendvb blendps blendpd blendvps blendvpd pminsb pminsd pminuw pminud pmaxsb "
         "pmaxsd pmaxuw pmaxud pmovzxbw pmovzxbd pmovzxbq pmovzxwd pmovzxwq pmovzxdq pmovsxbw pmovsxbd "
         "pmovsxbq pmovsxwd pmovsxwq pmovsxdq pinsrb pinsrd pinsrq pextrb pextrd pextrq pcmpeqq packusdw "
         "pmuldq pmulld roundps roundpd roundss roundsd dpps dppd insertps extractps movntdqa mpsadbw "
         "phminposuw")
SSE42 = "pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq crc32"
AVX2_PROCESSOR = {"nuqCpuAvx2"}
# A 512-bit or mask register, one of the upper sixteen vector registers, or
# an instruction only EVEX encodes.
AVX512 = re.compile(r"%zmm|%k[0-7]\b|%[xy]mm(1[6-9]|2[0-9]|3[01])\b|\{%k")
AVX512_OPS = re.compile(r"^(vmovdq[au](8|16|32|64)|vpternlog[dq]|vperm[it]2|vpcmpu?[bwdq]|vpcompress|vpexpand"
                        r"|vpro[lr]v?[dq]|vpmov[dqw][bwd]|vplzcnt|vpopcnt|vpconflict|vpermb|vpermw|vpshld|vpshrd)")
SETS = [
    # (before AVX: an EVEX instruction is v-prefixed too)
    ("AVX-512", None, None, lambda op, text: AVX512.search(text) is not None or AVX512_OPS.match(op) is not None),
    ("AVX (VEX-encoded)", {"nuqCpuAvx2", "nuqCpuYmmState"}, None,
     lambda op, text: "%ymm" in text or (op.startswith("v") and op not in ("verr", "verw"))),
    ("BMI1", {"nuqCpuBmi1"}, "andn bextr blsi blsmsk blsr", None),
    ("BMI2", {"nuqCpuBmi2"}, "bzhi mulx pdep pext rorx sarx shlx shrx", None),
    ("POPCNT", {"nuqCpuPopcnt"}, "popcnt", None),
    ("LZCNT", None, "lzcnt", None),
    ("SSE3", {"nuqCpuSse3"}, SSE3, None),
    ("SSSE3", {"nuqCpuSsse3"}, SSSE3, None),
    ("SSE4.1", {"nuqCpuSse41"}, SSE41, None),
    ("SSE4.2", {"nuqCpuSse42"}, SSE42, None),
]
# Sets that an AVX2 processor has whether or not its class names them.
IMPLIED_BY_AVX2 = {"SSE3", "SSSE3", "SSE4.1", "SSE4.2"}


def read_classes(path):
    """[(code, set of nuqCpu* names its needs give)] in the description's
    order, the base first."""
    text = open(path).read().replace("\\\n", "\n")
    macros = {m.group(1): m.group(2) for m in re.finditer(r"#define\s+(NUQ_CPU_\w+)\s*\(?([^)\n]*)\)?", text)}
    classes = []
    for m in re.finditer(r"^\s*NUQ_CLASS\(([a-z][0-9]),\s*[a-z0-9]+,\s*\"[^\"]*\",\s*\"[^\"]*\",\s*(.+)\)\s*$",
                         text, re.M):
        needs = set()
        todo = [w.strip() for w in m.group(2).split("|")]
        while todo:
            w = todo.pop()
            if w in macros:
                todo += [x.strip() for x in macros[w].split("|")]
            elif w:
                needs.add(w)
        classes.append((m.group(1), needs))
    if not classes:
        raise SystemExit(f"{path}: no NUQ_CLASS line")
    return classes


def allowed_sets(needs):
    out = set()
    for name, need, _, _ in SETS:
        if need is not None and need <= needs:
            out.add(name)
        if name in IMPLIED_BY_AVX2 and AVX2_PROCESSOR <= needs:
            out.add(name)
    return out


def parse_listing(text):
    funcs = {}  # start -> (name, [instruction texts])
    current = None
    for line in text.splitlines():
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


def instruction_set(text):
    """The name of the set of SETS that the instruction belongs to, or None."""
    op = mnemonic(text)
    for name, _, names, test in SETS:
        if test is not None and test(op, text):
            return name
        if names is not None and re.fullmatch(r"(%s)[bwlq]?" % "|".join(names.split()), op):
            return name
    return None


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


def plain(n):
    """The name behind win32's decoration (_name@bytes)."""
    n = re.sub(r"@\d+$", "", n)
    return n[1:] if n.startswith("_") and (n.startswith("_nuq") or n.startswith("__Z")) else n


def part_of(n):
    """The class whose part holds a function: its entry points nuq_<code>_*,
    its other global symbols nuq.<code>.*, and its local ones by their
    namespace nuq::<code> (None: the dispatcher's own code, the runtime's,
    or a local function of the shared frames, which every part has a copy
    of)."""
    m = (re.match(r"^nuq[._]([a-z][0-9])[._]", plain(n)) or re.match(r"^nuq\.([a-z][0-9])\.", n)
         or re.search(r"3nuq2([a-z][0-9])", n))
    return m.group(1) if m else None


def check(funcs, classes, with_counts=True):
    """(failures, what each walk reached)."""
    name = {f: funcs[f][0] for f in funcs}
    exports = re.compile(r"^(nuqs[A-Za-z0-9_]+|nuqchGetLibVersion)$")
    base = classes[0][0]
    failures = []
    summary = []
    for code, needs in classes:
        entries = [f for f in funcs if plain(name[f]).startswith(f"nuq_{code}_")]
        roots = list(entries)
        if code == base:
            roots += [f for f in funcs if exports.match(plain(name[f])) or "nuq8dispatch" in name[f]]
        if with_counts and len(entries) != ENTRY_POINTS:
            failures.append(f"expected the {ENTRY_POINTS} entry points of the {code} part, found {len(entries)}")
        reached = walk(funcs, roots)
        crossing = sorted(f"{name[f]} (the {part_of(name[f])} part)" for f in reached
                          if part_of(name[f]) not in (None, code))
        failures += [f"the {code} path reaches {n}" for n in crossing[:10]]
        allowed = allowed_sets(needs)
        bad = []
        for f in reached:
            for text in funcs[f][1]:
                s = instruction_set(text)
                if s is not None and s not in allowed:
                    bad.append(f"{s} in {name[f]}: {text}")
                    break
        failures += [f"the {code} path reaches {b}" for b in sorted(bad)[:20]]
        if AVX2_PROCESSOR <= needs and not any("%ymm" in t for f in reached for t in funcs[f][1]):
            failures.append(f"no 256-bit instruction found on the {code} path: the walk sees nothing")
        summary.append(f"{len(reached)} functions on the {code} path ({', '.join(sorted(allowed)) or 'no set beyond the base'})")
    return failures, summary


# ---- The check of the check -------------------------------------------------

def listing(*funcs):
    """A synthetic objdump listing: each function a name and instructions,
    where 'call @name' / 'jmp @name' names another function."""
    out = []
    address = 0x1000
    starts = {}
    for n, insns in funcs:
        starts[n] = address
        address += 0x100
    for n, insns in funcs:
        a = starts[n]
        out.append(f"{a:016x} <{n}>:")
        for k, insn in enumerate(insns):
            m = re.match(r"^(\S+)\s+@(\S+)$", insn)
            if m:
                insn = f"{m.group(1)}    {starts[m.group(2)]:x} <{m.group(2)}>"
            out.append(f"  {a + 4 * k:x}:\t{insn}")
        out.append("")
    return "\n".join(out)


def synthetic(m1=(), s4=(), v2=(), extra=()):
    """The three classes' entry points, each with the given body (one
    function each), the dispatcher's version query and further functions."""
    return listing(("nuq_m1_f", list(m1) + ["ret"]), ("nuq_s4_f", list(s4) + ["ret"]),
                   ("nuq_v2_f", list(v2) + ["vpcmpeqb %ymm1,%ymm0,%ymm0", "vzeroupper", "ret"]),
                   ("nuqchGetLibVersion", ["lea 0x10(%rip),%rax", "ret"]), *extra)


SELF_TESTS = [
    # (what, listing, whether the check must fail)
    ("SSE2 everywhere", synthetic(m1=["movdqu (%rdi),%xmm0"], s4=["pcmpeqb %xmm1,%xmm0"]), False),
    ("an AVX instruction planted in an s4 kernel",
     synthetic(s4=["call @nuq.s4.kernel"], extra=[("nuq.s4.kernel", ["vpcmpeqb %xmm1,%xmm0,%xmm0", "ret"])]), True),
    ("a 256-bit register on the s4 path", synthetic(s4=["vmovdqu (%rdi),%ymm0"]), True),
    ("vzeroupper on the m1 path", synthetic(m1=["vzeroupper"]), True),
    ("a BMI2 instruction on the s4 path", synthetic(s4=["shlx %eax,%edx,%edx"]), True),
    ("a BMI1 instruction on the s4 path", synthetic(s4=["blsr %eax,%edx"]), True),
    ("lzcnt on the s4 path", synthetic(s4=["lzcnt %eax,%edx"]), True),
    ("lzcnt on the v2 path", synthetic(v2=["lzcnt %eax,%edx"]), True),
    ("popcnt on the s4 path", synthetic(s4=["popcnt %eax,%edx"]), False),
    ("popcnt on the m1 path", synthetic(m1=["popcnt %eax,%edx"]), True),
    ("tzcnt (rep bsf) on the m1 and s4 paths", synthetic(m1=["tzcnt %eax,%edx"], s4=["tzcnt %eax,%edx"]), False),
    ("SSE4.2 on the s4 path", synthetic(s4=["pcmpistri $0x0,(%rsi),%xmm0", "ptest %xmm0,%xmm0",
                                            "pshufb %xmm1,%xmm0", "crc32b %al,%edx"]), False),
    ("SSSE3 on the m1 path", synthetic(m1=["pshufb %xmm1,%xmm0"]), True),
    ("SSE4.1 on the m1 path", synthetic(m1=["pminud %xmm1,%xmm0"]), True),
    ("a 512-bit register on the v2 path", synthetic(v2=["vmovdqu64 (%rdi),%zmm0"]), True),
    ("BMI2 on the v2 path", synthetic(v2=["pext %eax,%edx,%edx"]), False),
    ("the s4 path calls into the v2 part",
     synthetic(s4=["call @nuq.v2.helper"], extra=[("nuq.v2.helper", ["ret"])]), True),
    ("the m1 path calls a local function of the v2 namespace",
     synthetic(m1=["call @_ZN3nuq2v212_GLOBAL__N_13runEv"], extra=[("_ZN3nuq2v212_GLOBAL__N_13runEv", ["ret"])]),
     True),
    ("the m1 path jumps into the s4 part",
     synthetic(m1=["jmp @nuq.s4.helper"], extra=[("nuq.s4.helper", ["ret"])]), True),
    ("an export reaching the v2 part", listing(("nuq_m1_f", ["ret"]), ("nuq_s4_f", ["ret"]),
                                               ("nuq_v2_f", ["vpxor %ymm0,%ymm0,%ymm0", "ret"]),
                                               ("nuqsFindC_8u", ["jmp @nuq_v2_f"])), True),
    ("an AVX instruction two calls deep on the s4 path",
     synthetic(s4=["jne @nuq.s4.a"], extra=[("nuq.s4.a", ["call @nuq.s4.b", "ret"]),
                                             ("nuq.s4.b", ["vpor %xmm1,%xmm0,%xmm0", "ret"])]), True),
    ("an AVX instruction off every path", synthetic(extra=[("nuq.s4.unused", ["vpor %xmm1,%xmm0,%xmm0", "ret"])]),
     False),
    ("no 256-bit instruction on the v2 path", listing(("nuq_m1_f", ["ret"]), ("nuq_s4_f", ["ret"]),
                                                      ("nuq_v2_f", ["ret"])), True),
]


def self_test(classes):
    wrong = []
    for what, text, must_fail in SELF_TESTS:
        failures, _ = check(parse_listing(text), classes, with_counts=False)
        if bool(failures) != must_fail:
            wrong.append(f"self-test '{what}': the check {'failed' if failures else 'passed'}, "
                         f"expected it to {'fail' if must_fail else 'pass'}" + "".join(f"\n    {x}" for x in failures))
    return wrong


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--self-test":
        classes = read_classes(args[1])
    elif len(args) == 3:
        classes = read_classes(args[2])
    else:
        print(__doc__)
        return 2
    codes = [c for c, _ in classes]
    if codes[:1] != ["m1"] or not {"s4", "v2"} <= set(codes):
        # The synthetic listings name these classes.
        print(f"the self-test knows the classes m1, s4 and v2; the description has {' '.join(codes)}")
        return 1
    wrong = self_test(classes)
    if wrong:
        print("\n".join(wrong))
        return 1
    if args[0] == "--self-test":
        print(f"{len(SELF_TESTS)} synthetic listings, each judged as expected")
        return 0
    objdump, module = args[0], args[1]
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True,
                         capture_output=True, text=True).stdout
    failures, summary = check(parse_listing(out), classes)
    if failures:
        print(f"{module}:\n  " + "\n  ".join(failures))
        return 1
    print(f"{module}: no path runs an instruction beyond its class; the synthetic listings judged as expected")
    print("  " + "\n  ".join(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
