#!/usr/bin/env python3
"""Turns the benchmark program's JSON output into the report.

    bench_report.py RESULTS.json OUTDIR TARGET

Writes OUTDIR/TARGET.md (throughput of each module of the library in GB/s
per family, export, case and size, with its ratio to the fastest peer, the
fastest peer's own throughput, and a summary per family with the ratio of
each module to the base one), OUTDIR/TARGET.csv (every contender, one line
per benchmark) and, where gnuplot is installed, OUTDIR/plots/TARGET-FAMILY.png
(throughput against size, one panel per export and case, one line per
contender).

Benchmark names are FAMILY/EXPORT/CASE/CONTENDER/BYTES; the library's
contenders are its modules, "nuqch<code>" (nuqchm1, nuqchv2, nuqchauto for
the dispatcher nuqch), every other
one is a peer.
"""
import csv
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from collections import OrderedDict, defaultdict

LIBRARY = "nuqch"  # the modules' contender names are LIBRARY + code
BASE_CODE = "m1"   # the base processor class, which the others are compared with
DISPATCH_CODE = "auto"  # the dispatcher nuqch, contender nuqchauto

# Families in the order of the library's subsystems; unknown ones follow.
FAMILY_ORDER = ["find_char", "find", "find_any", "case_latin", "case_unicode", "compare",
                "compare_ignore_case", "trim", "copy_engine", "concat", "insert_remove",
                "replace", "split", "hash"]
FAMILY_TITLES = {
    "find_char": "Single-element search",
    "find": "Substring search",
    "find_any": "Element-set search",
    "case_latin": "Latin case mapping",
    "case_unicode": "Unicode case mapping",
    "compare": "Compare and equality",
    "compare_ignore_case": "Case-insensitive comparison",
    "trim": "Trims",
    "copy_engine": "Copy engine",
    "concat": "Concatenation",
    "insert_remove": "Insert and remove",
    "replace": "Character replacement",
    "split": "Split at a delimiter",
    "hash": "Hashes",
}
SUMMARY_SIZES = [64, 4096, 262144, 1 << 20, 16 << 20]
# The sizes of the headline table: one in the first-level cache, one beyond
# the second-level one.
HEADLINE_SIZES = [4096, 1 << 20]
# Plot colours: the modules by processor class, the peers from a muted set.
MODULE_COLOURS = {"m1": "#1f5fbf", "v2": "#d62020", "auto": "#ff9f1c"}
PEER_COLOURS = ["#2ca02c", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf",
                "#ff7f0e"]


def size_text(n):
    for unit, shift in (("MiB", 20), ("KiB", 10)):
        if n >= 1 << shift and n % (1 << shift) == 0:
            return f"{n >> shift} {unit}"
    return f"{n} B"


def family_key(f):
    return (FAMILY_ORDER.index(f) if f in FAMILY_ORDER else len(FAMILY_ORDER), f)


def load(path):
    with open(path) as fh:
        data = json.load(fh)
    # results[family][(export, case)][contender][bytes] = GB/s or None (skipped)
    results = defaultdict(lambda: OrderedDict())
    skipped = defaultdict(set)  # reason -> names
    sizes = set()
    # The program registers the contenders grouped by family, export and
    # case; the runs come in random order, the report in that one.
    benchmarks = sorted(data.get("benchmarks", []),
                        key=lambda b: (b.get("family_index", 0), b.get("per_family_instance_index", 0)))
    for b in benchmarks:
        if b.get("run_type", "iteration") != "iteration":
            continue
        # Manual time adds a last component to the name.
        parts = b["name"].removesuffix("/manual_time").split("/")
        if len(parts) != 5:
            continue
        family, export, case, contender, nbytes = parts
        nbytes = int(nbytes)
        sizes.add(nbytes)
        runs = results[family].setdefault((export, case), OrderedDict())
        runs.setdefault(contender, {})
        if b.get("error_occurred"):
            runs[contender][nbytes] = None
            skipped[b.get("error_message", "error")].add(f"{export}/{case}/{contender}")
        elif nbytes not in runs[contender] or runs[contender][nbytes] is not None:
            # Of several repetitions the best one: the others were disturbed.
            gbs = b["bytes_per_second"] / 1e9
            runs[contender][nbytes] = max(gbs, runs[contender].get(nbytes) or 0.0)
    return data.get("context", {}), results, skipped, sorted(sizes)


def is_library(contender):
    return contender.startswith(LIBRARY) and contender != LIBRARY


def module_codes(context, results):
    """The codes of the measured modules, in the program's order."""
    # The dispatcher's file (nuqch.so) has no code: it is measured as "auto".
    seen = [f[len(LIBRARY):].split(".")[0] or DISPATCH_CODE
            for f in (context.get("nuqch_modules") or "").split()]
    for groups in results.values():
        for runs in groups.values():
            for c in runs:
                code = c[len(LIBRARY):]
                if is_library(c) and code not in seen:
                    seen.append(code)
    return seen


def fastest_peer(runs, n):
    best = None
    for contender, by_size in runs.items():
        if is_library(contender):
            continue
        v = by_size.get(n)
        if v is not None and (best is None or v > best[1]):
            best = (contender, v)
    return best


def ratio(runs, n, code):
    """The module's throughput over the fastest peer's."""
    lib = runs.get(LIBRARY + code, {}).get(n)
    best = fastest_peer(runs, n)
    if lib is None or best is None or best[1] <= 0:
        return None
    return lib / best[1]


def ratio_to_base(runs, n, code):
    """The module's throughput over the base module's."""
    lib = runs.get(LIBRARY + code, {}).get(n)
    base = runs.get(LIBRARY + BASE_CODE, {}).get(n)
    if lib is None or not base:
        return None
    return lib / base


def geomean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


def gbs_text(gbs):
    if gbs is None:
        return "—"
    return f"{gbs:.2f}" if gbs < 100 else f"{gbs:.0f}"


def ratio_text(r):
    return "—" if r is None else f"{r:.2f}"


def cell(gbs, r):
    if gbs is None:
        return "—"
    return f"{gbs_text(gbs)} ({r:.2f})" if r is not None else gbs_text(gbs)


def most_common_fastest(runs, sizes):
    count = defaultdict(int)
    for n in sizes:
        best = fastest_peer(runs, n)
        if best:
            count[best[0]] += 1
    if not count:
        return "—"
    return max(count.items(), key=lambda kv: kv[1])[0]


def summary_rows(results, sizes, codes):
    """Per family: the geometric mean over its exports and cases of each
    module's ratio to the fastest peer at each summary size, and the range
    of each module's throughput over all sizes."""
    shown = [n for n in SUMMARY_SIZES if n in sizes] or sizes
    rows = []
    for family in sorted(results, key=family_key):
        groups = results[family]
        ratios = {code: [geomean([ratio(runs, n, code) for runs in groups.values()]) for n in shown]
                  for code in codes}
        spans = {}
        for code in codes:
            lib = [v for runs in groups.values() for v in runs.get(LIBRARY + code, {}).values() if v]
            spans[code] = f"{gbs_text(min(lib))} – {gbs_text(max(lib))}" if lib else "—"
        rows.append((family, ratios, spans))
    return shown, rows


def headline_rows(results, sizes, codes):
    """Per family and headline size: the geometric mean over its exports and
    cases of each module's throughput and of the fastest peer's (over the
    cases where all of them ran, so that the means compare), and the ratios
    between them."""
    shown = [n for n in HEADLINE_SIZES if n in sizes]
    rows = []
    for family in sorted(results, key=family_key):
        groups = results[family]
        per_size = []
        for n in shown:
            lib = {code: [] for code in codes}
            peer = []
            for runs in groups.values():
                vals = {code: runs.get(LIBRARY + code, {}).get(n) for code in codes}
                best = fastest_peer(runs, n)
                if best is None or any(v is None for v in vals.values()):
                    continue
                for code in codes:
                    lib[code].append(vals[code])
                peer.append(best[1])
            per_size.append(({code: geomean(v) for code, v in lib.items()}, geomean(peer)))
        rows.append((family, per_size))
    return shown, rows


def write_markdown(path, target, context, results, skipped, sizes):
    codes = module_codes(context, results)
    others = [c for c in codes if c != BASE_CODE]
    shown, rows = summary_rows(results, sizes, codes)
    out = []
    out.append(f"# Benchmark results: {target}\n")
    out.append("Made by `scripts/bench.sh`. Throughput in GB/s (10^9 bytes per second) of the "
               "bytes each call has to pass over, the best of the repetitions, for each module "
               "of the library (" + ", ".join(f"`{LIBRARY}{c}`" for c in codes) + ") and for "
               "the fastest peer; in brackets a module's throughput divided by that of the "
               "fastest peer at the same size (above 1: the library is faster).\n")
    facts = [("date", context.get("date")), ("host", context.get("host_name")),
             ("CPU", f'{context.get("num_cpus")} x {context.get("mhz_per_cpu")} MHz'),
             ("modules", context.get("nuqch_modules"))]
    for code in codes:
        runs = context.get(f"nuqch_runs_{code}")
        facts.append((f"{code} exports", context.get(f"nuqch_exports_{code}")))
        facts.append((f"{code} not built", context.get(f"nuqch_missing_{code}")))
        if runs and runs != "yes":
            facts.append((f"{code} on this processor", f"not run ({runs})"))
    caches = context.get("caches") or []
    if caches:
        facts.append(("caches", ", ".join(
            f'L{c["level"]} {c["type"].lower()} {size_text(c["size"])}' for c in caches)))
    out.append("\n".join(f"- {k}: {v}" for k, v in facts if v is not None) + "\n")

    hshown, hrows = headline_rows(results, sizes, codes)
    if hshown:
        out.append("## Summary\n")
        out.append("Geometric mean over the family's exports and cases of the throughput in "
                   "GB/s of each module and of the fastest peer (per case), and the ratios "
                   "between them.\n")
        head, rule = ["Family"], ["---"]
        for n in hshown:
            head += [f"{size_text(n)} {c}" for c in codes] + [f"{size_text(n)} peer"]
            head += [f"{c}÷peer" for c in others] + [f"{c}÷{BASE_CODE}" for c in others]
            rule += ["---:"] * (len(codes) + 1 + 2 * len(others))
        out.append("| " + " | ".join(head) + " |")
        out.append("|" + "|".join(rule) + "|")
        for family, per_size in hrows:
            cells = [f"{FAMILY_TITLES.get(family, family)} (`{family}`)"]
            for lib, peer in per_size:
                cells += [gbs_text(lib[c]) for c in codes] + [gbs_text(peer)]
                cells += [ratio_text(lib[c] / peer if lib[c] and peer else None) for c in others]
                cells += [ratio_text(lib[c] / lib[BASE_CODE] if lib[c] and lib.get(BASE_CODE) else None)
                          for c in others]
            out.append("| " + " | ".join(cells) + " |")
        out.append("")

    out.append("## Ratio to the fastest peer\n")
    out.append("Geometric mean, over the family's exports and cases, of each module's ratio to "
               "the fastest peer (" + " / ".join(codes) + "); and the range of each module's "
               "throughput over all sizes.\n")
    out.append("| Family | " + " | ".join(size_text(n) for n in shown) + " | " +
               " | ".join(f"GB/s {c}" for c in codes) + " |")
    out.append("|---|" + "---:|" * (len(shown) + len(codes)))
    for family, ratios, spans in rows:
        title = FAMILY_TITLES.get(family, family)
        cells = [" / ".join(ratio_text(ratios[c][i]) for c in codes) for i in range(len(shown))]
        out.append(f"| {title} (`{family}`) | " + " | ".join(cells) + " | " +
                   " | ".join(spans[c] for c in codes) + " |")
    out.append("")

    for family in sorted(results, key=family_key):
        groups = results[family]
        out.append(f"## {FAMILY_TITLES.get(family, family)} (`{family}`)\n")
        peers = sorted({c for runs in groups.values() for c in runs if not is_library(c)})
        out.append("Peers: " + ", ".join(f"`{p}`" for p in peers) + ".\n")
        out.append("| Export | Case | | " + " | ".join(size_text(n) for n in sizes) +
                   " | Fastest peer |")
        out.append("|---|---|---|" + "---:|" * len(sizes) + "---|")
        for (export, case), runs in groups.items():
            fastest = most_common_fastest(runs, sizes)
            for code in codes:
                lib = runs.get(LIBRARY + code, {})
                cells = [cell(lib.get(n), ratio(runs, n, code)) for n in sizes]
                out.append(f"| {export} | {case} | {code} | " + " | ".join(cells) + f" | {fastest} |")
            best = [fastest_peer(runs, n) for n in sizes]
            out.append(f"| {export} | {case} | peer | " +
                       " | ".join(gbs_text(b[1] if b else None) for b in best) + f" | {fastest} |")
        out.append("")

    if skipped:
        out.append("## Skipped\n")
        for reason, names in sorted(skipped.items()):
            out.append(f"- {reason}: {len(names)} benchmark groups")
        out.append("")
    with open(path, "w") as fh:
        fh.write("\n".join(out))


def write_csv(path, results):
    with open(path, "w", newline="") as fh:
        w = csv.writer(fh)
        w.writerow(["family", "export", "case", "contender", "bytes", "gb_per_s",
                    "ratio_to_fastest_peer", f"ratio_to_{BASE_CODE}"])
        for family in sorted(results, key=family_key):
            for (export, case), runs in results[family].items():
                for contender, by_size in runs.items():
                    lib = is_library(contender)
                    code = contender[len(LIBRARY):]
                    for n, v in sorted(by_size.items()):
                        r = ratio(runs, n, code) if lib else None
                        rb = ratio_to_base(runs, n, code) if lib and code != BASE_CODE else None
                        w.writerow([family, export, case, contender, n,
                                    "" if v is None else f"{v:.4f}",
                                    "" if r is None else f"{r:.4f}",
                                    "" if rb is None else f"{rb:.4f}"])


def write_plots(plot_dir, target, results):
    if shutil.which("gnuplot") is None:
        print("gnuplot not found: no plots", file=sys.stderr)
        return
    os.makedirs(plot_dir, exist_ok=True)
    columns = 4
    with tempfile.TemporaryDirectory() as tmp:
        for family in sorted(results, key=family_key):
            groups = list(results[family].items())
            rows = (len(groups) + columns - 1) // columns
            cols = min(columns, len(groups))
            script = [
                f'set terminal pngcairo size {cols * 320},{rows * 280} font "sans,8"',
                f'set output "{os.path.join(plot_dir, f"{target}-{family}.png")}"',
                f'set multiplot layout {rows},{cols} title "{FAMILY_TITLES.get(family, family)}'
                f' ({target}): GB/s against string size"',
                "set logscale x 4", "set logscale y", "set grid",
                'set xtics ("16 B" 16, "256 B" 256, "4 KiB" 4096, "64 KiB" 65536, '
                '"1 MiB" 1048576, "16 MiB" 16777216)',
                'set ylabel "GB/s"',
                'set key outside below horizontal maxcols 3 font ",8"',
                "set style data linespoints",
            ]
            for i, ((export, case), runs) in enumerate(groups):
                contenders = list(runs)
                dat = os.path.join(tmp, f"{family}-{i}.dat")
                with open(dat, "w") as fh:
                    fh.write("bytes " + " ".join(contenders) + "\n")
                    for n in sorted({n for r in runs.values() for n in r}):
                        vals = [runs[c].get(n) for c in contenders]
                        fh.write(f"{n} " + " ".join("NaN" if v is None else f"{v:.5g}" for v in vals) + "\n")
                script.append(f'set title "{export} / {case}" noenhanced')
                # The modules in strong colours and thick lines, the peers thin.
                lines, peer = [], 0
                for k, c in enumerate(contenders):
                    if is_library(c):
                        style = f'lw 2.5 pt 7 ps 0.6 lc rgb "{MODULE_COLOURS.get(c[len(LIBRARY):], "black")}"'
                    else:
                        style = f'lw 1 pt 6 ps 0.4 lc rgb "{PEER_COLOURS[peer % len(PEER_COLOURS)]}"'
                        peer += 1
                    lines.append(f'"{dat}" using 1:{k + 2} title "{c}" noenhanced {style}')
                script.append("plot " + ", ".join(lines))
            script.append("unset multiplot")
            gp = os.path.join(tmp, f"{family}.gp")
            with open(gp, "w") as fh:
                fh.write("\n".join(script) + "\n")
            subprocess.run(["gnuplot", gp], check=True, stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    src, outdir, target = sys.argv[1:]
    context, results, skipped, sizes = load(src)
    if not results:
        print(f"{src}: no benchmarks", file=sys.stderr)
        return 1
    os.makedirs(outdir, exist_ok=True)
    write_markdown(os.path.join(outdir, f"{target}.md"), target, context, results, skipped, sizes)
    write_csv(os.path.join(outdir, f"{target}.csv"), results)
    write_plots(os.path.join(outdir, "plots"), target, results)
    print(f"wrote {outdir}/{target}.md, {target}.csv and plots/{target}-*.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
