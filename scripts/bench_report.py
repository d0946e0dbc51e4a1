#!/usr/bin/env python3
"""Turns the benchmark program's JSON output into the report.

    bench_report.py RESULTS.json OUTDIR TARGET

Writes OUTDIR/TARGET.md (throughput of the library in GB/s per family,
export, case and size, with its ratio to the fastest peer, and a summary
per family), OUTDIR/TARGET.csv (every contender, one line per benchmark)
and, where gnuplot is installed, OUTDIR/plots/TARGET-FAMILY.png
(throughput against size, one panel per export and case, one line per
contender).

Benchmark names are FAMILY/EXPORT/CASE/CONTENDER/BYTES; the library's
contender is "nuqch", every other one is a peer.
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

LIBRARY = "nuqch"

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
SUMMARY_SIZES = [64, 4096, 262144, 16 << 20]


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
        parts = b["name"].split("/")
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


def fastest_peer(runs, n):
    best = None
    for contender, by_size in runs.items():
        if contender == LIBRARY:
            continue
        v = by_size.get(n)
        if v is not None and (best is None or v > best[1]):
            best = (contender, v)
    return best


def ratio(runs, n):
    lib = runs.get(LIBRARY, {}).get(n)
    best = fastest_peer(runs, n)
    if lib is None or best is None or best[1] <= 0:
        return None
    return lib / best[1]


def geomean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


def cell(gbs, r):
    if gbs is None:
        return "—"
    text = f"{gbs:.2f}" if gbs < 100 else f"{gbs:.0f}"
    return f"{text} ({r:.2f})" if r is not None else text


def most_common_fastest(runs, sizes):
    count = defaultdict(int)
    for n in sizes:
        best = fastest_peer(runs, n)
        if best:
            count[best[0]] += 1
    if not count:
        return "—"
    return max(count.items(), key=lambda kv: kv[1])[0]


def summary_rows(results, sizes):
    shown = [n for n in SUMMARY_SIZES if n in sizes] or sizes
    rows = []
    for family in sorted(results, key=family_key):
        groups = results[family]
        ratios = [geomean([ratio(runs, n) for runs in groups.values()]) for n in shown]
        lib = [v for runs in groups.values() for v in runs.get(LIBRARY, {}).values() if v]
        span = f"{min(lib):.2f} – {max(lib):.2f}" if lib else "—"
        rows.append((family, ratios, span))
    return shown, rows


def write_markdown(path, target, context, results, skipped, sizes):
    shown, rows = summary_rows(results, sizes)
    out = []
    out.append(f"# Benchmark results: {target}\n")
    out.append("Made by `scripts/bench.sh`. Throughput in GB/s (10^9 bytes per second) of the "
               "bytes each call has to pass over, the best of the repetitions; in brackets the "
               "library's throughput divided by that of the fastest peer at the same size "
               "(above 1: the library is faster).\n")
    facts = [("date", context.get("date")), ("host", context.get("host_name")),
             ("CPU", f'{context.get("num_cpus")} x {context.get("mhz_per_cpu")} MHz'),
             ("module", context.get("nuqch_module")), ("exports", context.get("nuqch_exports")),
             ("not built", context.get("nuqch_missing"))]
    caches = context.get("caches") or []
    if caches:
        facts.append(("caches", ", ".join(
            f'L{c["level"]} {c["type"].lower()} {size_text(c["size"])}' for c in caches)))
    out.append("\n".join(f"- {k}: {v}" for k, v in facts if v is not None) + "\n")

    out.append("## Summary\n")
    out.append("Geometric mean, over the family's exports and cases, of the ratio to the "
               "fastest peer; and the range of the library's throughput over all sizes.\n")
    out.append("| Family | " + " | ".join(size_text(n) for n in shown) + " | GB/s |")
    out.append("|---|" + "---:|" * len(shown) + "---:|")
    for family, ratios, span in rows:
        title = FAMILY_TITLES.get(family, family)
        out.append(f"| {title} (`{family}`) | " +
                   " | ".join("—" if r is None else f"{r:.2f}" for r in ratios) + f" | {span} |")
    out.append("")

    for family in sorted(results, key=family_key):
        groups = results[family]
        out.append(f"## {FAMILY_TITLES.get(family, family)} (`{family}`)\n")
        peers = sorted({c for runs in groups.values() for c in runs if c != LIBRARY})
        out.append("Peers: " + ", ".join(f"`{p}`" for p in peers) + ".\n")
        out.append("| Export | Case | " + " | ".join(size_text(n) for n in sizes) +
                   " | Fastest peer |")
        out.append("|---|---|" + "---:|" * len(sizes) + "---|")
        for (export, case), runs in groups.items():
            lib = runs.get(LIBRARY, {})
            cells = [cell(lib.get(n), ratio(runs, n)) for n in sizes]
            out.append(f"| {export} | {case} | " + " | ".join(cells) +
                       f" | {most_common_fastest(runs, sizes)} |")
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
        w.writerow(["family", "export", "case", "contender", "bytes", "gb_per_s", "ratio_to_fastest_peer"])
        for family in sorted(results, key=family_key):
            for (export, case), runs in results[family].items():
                for contender, by_size in runs.items():
                    for n, v in sorted(by_size.items()):
                        r = ratio(runs, n) if contender == LIBRARY else None
                        w.writerow([family, export, case, contender, n,
                                    "" if v is None else f"{v:.4f}",
                                    "" if r is None else f"{r:.4f}"])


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
                f'set terminal pngcairo size {cols * 360},{rows * 320} font "sans,8"',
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
                script.append(
                    f'plot for [c=2:{len(contenders) + 1}] "{dat}" using 1:c title columnheader(c) noenhanced '
                    "lw 1.5 pt 7 ps 0.5")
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
