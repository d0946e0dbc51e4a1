#!/usr/bin/env python3
"""Turns the race's markdown rows into its report.

Usage: race_report.py TARGET RAW.md [RAW-SSE2.md] > race-TARGET.md

RAW-SSE2.md, where given, holds the rows of a run with the C library told
to leave AVX aside (its SSE2 routines: the peers of the classes without
AVX2); the report then adds those classes against those peers, and every
class against m1 at 4 KiB and 1 MiB.
"""
import math
import re
import sys
from collections import defaultdict


def read_rows(path):
    out = []
    for line in open(path):
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) not in (8, 9) or not cells[1].isdigit():
            continue
        case, elems, nbytes, off, who, ns, gbs, ratio = cells[:8]
        base = cells[8] if len(cells) == 9 else ""
        out.append(dict(case=case, elems=int(elems), bytes=int(nbytes), off=int(off), who=who,
                        ns=float(ns), ratio=float(ratio) if ratio else None,
                        base=float(base) if base else None))
    return out


target, raw = sys.argv[1], sys.argv[2]
rows = read_rows(raw)
sse2_rows = read_rows(sys.argv[3]) if len(sys.argv) > 3 else []

# The library's contenders: the classes best first (v2, s4, m1), then the
# dispatcher and a reference build.
ORDER = {'v2': 0, 's4': 1, 'm1': 2, 'auto': 3, 'base': 4}
ours = sorted({r['who'] for r in rows if r['ratio'] is not None}, key=lambda w: (ORDER.get(w, 9), w))
cases = list(dict.fromkeys(r['case'] for r in rows))

def size(b):
    if b >= 1 << 20 and b % (1 << 20) == 0:
        return f"{b >> 20} MiB"
    if b >= 1024 and b % 1024 == 0:
        return f"{b >> 10} KiB"
    return f"{b} B"

print(f"# The race on {target}\n")
print("Every export against the routine or loop a caller would use instead, timed by")
print("`scripts/race.sh` (bench/race/): one pinned core, the contenders alternating round")
print("by round in one process, the median of the per-round ratios of the fastest peer's")
print("time to the library's (above 1: the library is faster), strings at the start of a")
print("page (offset 0) and 33 bytes into it.")
if sse2_rows:
    print("A second pass runs the classes without AVX2 against the C library's SSE2")
    print("routines (`GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,-AVX512F,-AVX512VL,-AVX512BW,-EVEX,-AVX_Fast_Unaligned_Load`):")
    print("the sections at the end.")
print()

# Fixed cost: lengths 0 and 1, the median over both offsets.
print("## Fixed cost per call (ns, lengths 0 and 1)\n")
fixed = defaultdict(list)
for r in rows:
    if r['elems'] in (0, 1):
        fixed[(r['case'], r['who'], r['elems'])].append(r['ns'])
peers_of = defaultdict(list)
for r in rows:
    if r['ratio'] is None and r['who'] not in peers_of[r['case']]:
        peers_of[r['case']].append(r['who'])
memchr = [fixed.get(('find_char/FindC_8u/last', 'memchr', n)) for n in (0, 1)]
if all(memchr):
    print(f"`memchr` itself: {min(memchr[0]):.2f} ns at length 0, {min(memchr[1]):.2f} ns at length 1.\n")
print("| case | " + " | ".join(f"{w} 0 | {w} 1" for w in ours) + " | fastest peer 0 | fastest peer 1 |")
print("|---|" + "---:|" * (2 * len(ours) + 2))
for c in cases:
    cells = []
    for w in ours:
        for n in (0, 1):
            v = fixed.get((c, w, n))
            cells.append(f"{min(v):.2f}" if v else "")
    for n in (0, 1):
        v = [min(fixed[(c, p, n)]) for p in peers_of[c] if fixed.get((c, p, n))]
        cells.append(f"{min(v):.2f}" if v else "")
    if any(cells):
        print(f"| {c} | " + " | ".join(cells) + " |")

# Ratios per size in bytes.
print("\n## Ratio of the fastest peer's time to the library's\n")
sizes = sorted({r['bytes'] for r in rows if r['bytes'] > 0})
for w in ours:
    print(f"### {w}\n")
    print("| case | offset | " + " | ".join(size(b) for b in sizes) + " |")
    print("|---|---:|" + "---:|" * len(sizes))
    for c in cases:
        for off in sorted({r['off'] for r in rows}):
            by = {r['bytes']: r['ratio'] for r in rows
                  if r['case'] == c and r['who'] == w and r['off'] == off and r['ratio'] is not None}
            if by:
                print(f"| {c} | {off} | " + " | ".join(f"{by[b]:.2f}" if b in by else "" for b in sizes) + " |")
    print()

# Per family: the geometric mean over its exports and cases (both offsets)
# at a few sizes in bytes, and the lowest ratio there.
print("## By family\n")
points = [16, 64, 4096, 1 << 20]
fams = list(dict.fromkeys(c.split('/')[0] for c in cases))
for w in ours:
    print(f"### {w}\n")
    print("| family | " + " | ".join(f"{size(b)} mean | {size(b)} lowest" for b in points) + " |")
    print("|---|" + "---:|" * (2 * len(points)))
    for fam in fams:
        cells = []
        for b in points:
            v = [r['ratio'] for r in rows if r['who'] == w and r['ratio'] and r['bytes'] == b
                 and r['case'].split('/')[0] == fam]
            if v:
                g = math.exp(sum(math.log(x) for x in v) / len(v))
                cells += [f"{g:.2f}", f"{min(v):.2f}"]
            else:
                cells += ["", ""]
        print(f"| {fam} | " + " | ".join(cells) + " |")
    print()

print("## Summary\n")
print("| contender | sizes | cases | geometric mean | below 0.95 | lowest |")
print("|---|---|---:|---:|---:|---:|")
for w in ours:
    for label, lo, hi in (("1 to 15 B", 1, 15), ("16 B to 256 B", 16, 256), ("from 1 KiB", 1024, 1 << 40)):
        v = [r['ratio'] for r in rows if r['who'] == w and r['ratio'] and lo <= r['bytes'] <= hi]
        if v:
            g = math.exp(sum(math.log(x) for x in v) / len(v))
            print(f"| {w} | {label} | {len(v)} | {g:.2f} | {sum(x < 0.95 for x in v)} | {min(v):.2f} |")


def geomean(v):
    return math.exp(sum(math.log(x) for x in v) / len(v))


def family(case):
    return case.split('/')[0]


def by_family(rs, who, key, points):
    """Per family: the geometric mean and the lowest of r[key] at each size in
    bytes (both offsets, every export and case of the family)."""
    out = {}
    for fam in dict.fromkeys(family(r['case']) for r in rs):
        for b in points:
            v = [r[key] for r in rs if r['who'] == who and r[key] and r['bytes'] == b and family(r['case']) == fam]
            if v:
                out[(fam, b)] = (geomean(v), min(v))
    return out


if sse2_rows:
    sse2_ours = sorted({r['who'] for r in sse2_rows if r['ratio'] is not None and r['who'] != 'm1'},
                       key=lambda w: (ORDER.get(w, 9), w))
    sse2_cases = list(dict.fromkeys(r['case'] for r in sse2_rows))
    sse2_fams = list(dict.fromkeys(family(c) for c in sse2_cases))
    fastest = {}  # (case, bytes, offset) -> the fastest peer's name
    for r in sse2_rows:
        if r['ratio'] is None:
            k = (r['case'], r['bytes'], r['off'])
            if k not in fastest or r['ns'] < fastest[k][1]:
                fastest[k] = (r['who'], r['ns'])
    for w in sse2_ours:
        print(f"\n## {w} against the C library's SSE2 routines\n")
        print(f"The ratio of the fastest peer's time to {w}'s in the pass where glibc takes its SSE2")
        print("routines (above 1: the library is faster).\n")
        print("### By family\n")
        points = [16, 64, 256, 4096, 65536, 1 << 20]
        t = by_family(sse2_rows, w, 'ratio', points)
        print("| family | " + " | ".join(f"{size(b)} mean | {size(b)} lowest" for b in points) + " |")
        print("|---|" + "---:|" * (2 * len(points)))
        for fam in sse2_fams:
            cells = []
            for b in points:
                g = t.get((fam, b))
                cells += [f"{g[0]:.2f}", f"{g[1]:.2f}"] if g else ["", ""]
            print(f"| {fam} | " + " | ".join(cells) + " |")
        slow = sorted((r['ratio'], r['case'], r['bytes'], r['off']) for r in sse2_rows
                      if r['who'] == w and r['ratio'] is not None and r['bytes'] >= 16 and r['ratio'] < 1.0)
        total = sum(1 for r in sse2_rows if r['who'] == w and r['ratio'] is not None and r['bytes'] >= 16)
        print(f"\n### Below the SSE2 peers from 16 B\n")
        print(f"{len(slow)} of {total} cases from 16 B below 1.00" + (", the lowest first:\n" if slow else ".\n"))
        if slow:
            print("| case | size | offset | ratio | fastest peer |")
            print("|---|---:|---:|---:|---|")
            for ratio, c, b, off in slow[:40]:
                print(f"| {c} | {size(b)} | {off} | {ratio:.2f} | {fastest.get((c, b, off), ('', 0))[0]} |")
            if len(slow) > 40:
                print(f"\n(and {len(slow) - 40} more)")
        sizes2 = sorted({r['bytes'] for r in sse2_rows if r['bytes'] > 0})
        print(f"\n### Every case\n")
        print("| case | offset | " + " | ".join(size(b) for b in sizes2) + " |")
        print("|---|---:|" + "---:|" * len(sizes2))
        for c in sse2_cases:
            for off in sorted({r['off'] for r in sse2_rows}):
                by = {r['bytes']: r['ratio'] for r in sse2_rows
                      if r['case'] == c and r['who'] == w and r['off'] == off and r['ratio'] is not None}
                if by:
                    print(f"| {c} | {off} | " + " | ".join(f"{by[b]:.2f}" if b in by else "" for b in sizes2) + " |")

# Each class against m1: the median of m1's time over the class's, family
# means at 4 KiB and 1 MiB; the classes without AVX2 from the SSE2 pass
# where there is one (the machine they are for), v2 from the first.
points = [4096, 1 << 20]
source = {w: (sse2_rows if any(r['who'] == w and r['base'] for r in sse2_rows) else rows)
          for w in ('v2', 's4')}
tables = {w: by_family(source[w], w, 'base', points) for w in source}
if any(tables.values()):
    print("\n## Against m1 (m1's time over the class's, family means)\n")
    if sse2_rows:
        print("s4 from the pass with glibc's SSE2 routines, v2 from the first.\n")
    fams_all = list(dict.fromkeys(family(r['case']) for r in rows + sse2_rows))
    head = [f"{w} {size(b)}" for w in ('v2', 's4') for b in points]
    print("| family | " + " | ".join(head) + " | s4 at least 4x where v2 is 10x |")
    print("|---|" + "---:|" * len(head) + "---|")
    for fam in fams_all:
        cells = []
        for w in ('v2', 's4'):
            for b in points:
                g = tables[w].get((fam, b))
                cells.append(f"{g[0]:.1f}" if g else "")
        verdict = []
        for b in points:
            v2 = tables['v2'].get((fam, b))
            s4 = tables['s4'].get((fam, b))
            if v2 and s4 and v2[0] >= 10:
                verdict.append(f"{size(b)} {'yes' if s4[0] >= 4 else 'no'}")
        print(f"| {fam} | " + " | ".join(cells) + f" | {', '.join(verdict) if verdict else '(v2 below 10x)'} |")
