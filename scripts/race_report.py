#!/usr/bin/env python3
"""Turns the race's markdown rows into its report.

Usage: race_report.py TARGET RAW.md > race-TARGET.md
"""
import math
import re
import sys
from collections import defaultdict

target, raw = sys.argv[1], sys.argv[2]
rows = []
for line in open(raw):
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    if len(cells) != 8 or not cells[1].isdigit():
        continue
    case, elems, nbytes, off, who, ns, gbs, ratio = cells
    rows.append(dict(case=case, elems=int(elems), bytes=int(nbytes), off=int(off), who=who,
                     ns=float(ns), ratio=float(ratio) if ratio else None))

ours = sorted({r['who'] for r in rows if r['ratio'] is not None}, key=lambda w: (w != 'v2', w))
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
print("page (offset 0) and 33 bytes into it.\n")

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
