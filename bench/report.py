#!/usr/bin/env python3
"""Writes bench/RESULTS.md and the frame-cost plot from the JSON of one bench/run.sh run.

    report.py RESULTS_FOLDER RESULTS.md PLOT.svg
"""
import json
import math
import statistics
import sys
from pathlib import Path

UNIT_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
MESH_VERTICES = [10, 100, 1000, 10_000, 100_000, 1_000_000, 10_000_000]
# The process's peak memory may exceed the mesh's bytes by at most this much: the program and
# its libraries as mapped before the build (about 51 MiB, most of it OSMesa and LLVM) and the
# heap's own bookkeeping.
MEMORY_ALLOWANCE_KIB = 64 * 1024


def medians(path):
    """run name -> the median aggregate's record, with real_time in microseconds."""
    data = json.loads(Path(path).read_text())
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        record = dict(b)
        record["us"] = b["real_time"] * UNIT_US[b["time_unit"]]
        record["cpu_us"] = b["cpu_time"] * UNIT_US[b["time_unit"]]
        runs[name] = record
    return runs, data.get("context", {})


THREAD_NAMES = ["default", "0", "1", "2", "4"]
THREADS_SHOWN = ["unset", "0", "1", "2", "4"]


def frame_runs(folder):
    """side -> thread setting -> benchmark name -> µs in each round, in round order; the same
    for the process's CPU time under "cpu"."""
    samples = {}
    cpu = {}
    rounds = set()
    for path in sorted(folder.glob("*.json"), key=lambda p: int(p.stem.split("-")[2])):
        side, threads, repetition = path.stem.split("-")
        rounds.add(repetition)
        runs, _ = medians(path)
        for name, record in runs.items():
            samples.setdefault(side, {}).setdefault(threads, {}).setdefault(
                name.split("/min_warmup")[0], []).append(record["us"])
            cpu.setdefault(side, {}).setdefault(threads, {}).setdefault(
                name.split("/min_warmup")[0], []).append(record["cpu_us"])
    return {"rounds": samples, "cpu": cpu, "count": len(rounds)}


def frame_median(frames, side, threads, name):
    return statistics.median(frames["rounds"][side][threads][name])


def best(frames, side, name):
    """The fastest thread setting by its median over the rounds: (median µs, setting as
    shown, setting name)."""
    options = [(frame_median(frames, side, t, name), THREADS_SHOWN[i], t)
               for i, t in enumerate(THREAD_NAMES) if t in frames["rounds"][side]]
    return min(options)


def ratios(numerators, denominators):
    """The per-round ratios of two sides measured in the same rounds."""
    return [a / b for a, b in zip(numerators, denominators)]


def spread(values):
    """The median of per-round ratios and their range, e.g. "1.04 (0.99–1.10)"."""
    return f"{statistics.median(values):.2f} ({min(values):.2f}–{max(values):.2f})"


def find(runs, prefix):
    for name, record in runs.items():
        if name == prefix or name.startswith(prefix + "/"):
            return record
    raise KeyError(prefix)


def fmt_us(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    if us >= 1:
        return f"{us:.1f} µs"
    return f"{us * 1000:.0f} ns"


def verdict(ok):
    return "met" if ok else "**missed**"


def plot(path, series, grids):
    """Frame cost against grid size, log-log, one line per series: (label, colour, values)."""
    width, height, left, right, top, bottom = 640, 400, 70, 170, 20, 50
    values = [v for _, _, vs in series for v in vs]
    lo = 10 ** math.floor(math.log10(min(values)))
    hi = 10 ** math.ceil(math.log10(max(values)))

    def px(i):
        return left + (width - left - right) * i / (len(grids) - 1)

    def py(v):
        return top + (height - top - bottom) * (1 - (math.log10(v) - math.log10(lo)) /
                                                 (math.log10(hi) - math.log10(lo)))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    decade = lo
    while decade <= hi:
        y = py(decade)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{width - right}" y2="{y:.1f}" '
                   f'stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">'
                   f'{fmt_us(decade)}</text>')
        decade *= 10
    for i, g in enumerate(grids):
        out.append(f'<text x="{px(i):.1f}" y="{height - bottom + 18}" text-anchor="middle">'
                   f'{g}</text>')
    out.append(f'<text x="{(left + width - right) / 2}" y="{height - 10}" text-anchor="middle">'
               f'cells a side</text>')
    for n, (label, colour, vs) in enumerate(series):
        points = " ".join(f"{px(i):.1f},{py(v):.1f}" for i, v in enumerate(vs))
        dash = ' stroke-dasharray="5,4"' if "baseline" in label else ""
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" '
                   f'stroke-width="2"{dash}/>')
        y = top + 10 + 18 * n
        out.append(f'<line x1="{width - right + 10}" y1="{y}" x2="{width - right + 30}" y2="{y}" '
                   f'stroke="{colour}" stroke-width="2"{dash}/>')
        out.append(f'<text x="{width - right + 35}" y="{y + 4}">{label}</text>')
    out.append("</svg>")
    Path(path).write_text("\n".join(out) + "\n")


def main():
    folder, results_path, plot_path = map(Path, sys.argv[1:4])
    driver, driver_context = medians(folder / "driver.json")
    baseline, baseline_context = medians(folder / "baseline.json")
    machine = dict(line.split("=", 1) for line in
                   (folder / "machine.txt").read_text().splitlines() if "=" in line)
    lines = []
    add = lines.append
    add("# Benchmark results")
    add("")
    add("Written by `bench/run.sh`; every figure is the median of the repetitions of one run, "
        "and every ratio is against a baseline measured in the same run. Times are wall-clock "
        "(llvmpipe renders on threads of its own).")
    add("")
    add("## Machine")
    add("")
    add("| | |")
    add("|---|---|")
    add(f"| CPU | {machine.get('cpu', '?')} |")
    add(f"| cores | {machine.get('cores', '?')} |")
    add(f"| memory | {machine.get('memory', '?')} |")
    add(f"| Mesa (libosmesa6) | {machine.get('mesa', '?')} |")
    add(f"| renderer | {baseline_context.get('gl_renderer', '?')}, OpenGL "
        f"{baseline_context.get('gl_version', '?')} |")
    add(f"| LP_NUM_THREADS, GALLIUM_DRIVER | {machine.get('lp_num_threads')}, "
        f"{machine.get('gallium_driver')} |")
    add(f"| kernel | {machine.get('kernel', '?')} |")
    add(f"| build | Release (-O3), commit {machine.get('commit', '?')}, "
        f"{machine.get('date', '?')} |")
    add("")

    frames = frame_runs(folder / "frames")
    add("## Frame cost")
    add("")
    add("One pass of `drawFrame`, headless and unpaced (its colour clear feeds the previous "
        "frame's pixels to the driver and presents them; then the strips, the flush). Baseline: "
        "the same wave drawing code built without the driver into a program that renders with "
        "OSMesa alone, with the same visual (16 depth, 8 stencil, 16 accumulation bits), into a "
        "320 × 200 RGBA store and calls glFinish after each frame: into 8-bit components "
        "(GL_UNSIGNED_BYTE, the format a plain OSMesa program uses), and, as a second column, "
        "into the binding's float store. OSMesa renders colour-index frames into RGBA too, so the "
        "colour-index baselines are the same call stream on the same kind of context. OSMesa "
        "alone runs with the program's own heap settings (process::fitRenderingToLimits: freed "
        "blocks kept for reuse), as the program does. "
        f"{frames['count']} rounds; each round runs each side in each rasteriser thread setting "
        "in a process of its own, interleaved. Each side's fastest setting (by its median over "
        "the rounds) is shown in brackets; the ratio is taken within each round between those "
        "settings, and the table gives the median of the rounds' ratios and their range. CPU is "
        "the process's CPU time a pass (every thread: the driver's worker, the rasteriser's), "
        "each side in the same setting as its wall time.")
    add("")
    add("![frame cost](frame_cost.svg)")
    add("")
    add("| mode | cells a side | whole pass | OSMesa alone, 8-bit | ratio: median of rounds "
        "(range) | target | CPU ratio (range) | CPU target | OSMesa alone, float | ratio |")
    add("|---|---|---|---|---|---|---|---|---|---|")
    grids = [10, 40, 160, 640]
    series = []
    limits = {"rgb": {10: 1.05, 160: 1.05}, "ci": {10: 1.10}}
    cpu_limits = {"rgb": {10: 1.3}, "ci": {}}
    for mode, colour in (("rgb", "#c33"), ("ci", "#36c")):
        own, base = [], []
        for g in grids:
            name = f"frameCost/{mode}/{g}"
            d, dt, dn = best(frames, "driver", name)
            b, bt, bn = best(frames, "baseline", name)
            f, ft, fn = best(frames, "baseline", f"frameCostFloat/{mode}/{g}")
            own.append(d)
            base.append(b)
            per_round = ratios(frames["rounds"]["driver"][dn][name],
                               frames["rounds"]["baseline"][bn][name])
            float_round = ratios(frames["rounds"]["driver"][dn][name],
                                 frames["rounds"]["baseline"][fn][f"frameCostFloat/{mode}/{g}"])
            cpu_round = ratios(frames["cpu"]["driver"][dn][name], frames["cpu"]["baseline"][bn][name])
            ratio = statistics.median(per_round)
            limit = limits[mode].get(g)
            target = f"≤ {limit:.2f}: {verdict(ratio <= limit)}" if limit else ""
            cpu_limit = cpu_limits[mode].get(g)
            cpu_target = (f"≤ {cpu_limit:.2f}: {verdict(statistics.median(cpu_round) <= cpu_limit)}"
                          if cpu_limit else "")
            label = "RGB" if mode == "rgb" else "colour-index"
            add(f"| {label} | {g} | {fmt_us(d)} ({dt}) | {fmt_us(b)} ({bt}) | "
                f"{spread(per_round)} | {target} | {spread(cpu_round)} | {cpu_target} | "
                f"{fmt_us(f)} ({ft}) | {statistics.median(float_round):.2f} |")
        name = "RGB" if mode == "rgb" else "colour-index"
        series.append((name, colour, own))
        series.append((name + " baseline (8-bit)", colour, base))
    plot(plot_path, series, grids)
    add("")
    add("Frame cost in every thread setting, median of the rounds (LP_NUM_THREADS; \"unset\" is "
        "llvmpipe's default of one thread a core for the baselines and the program's own choice "
        "for the program, which is none at these grids):")
    add("")
    add("| side | mode | cells | " + " | ".join(THREADS_SHOWN) + " |")
    add("|---|---|---|" + "---|" * len(THREADS_SHOWN))
    for side, bench, label in (("driver", "frameCost", "program"),
                               ("baseline", "frameCost", "OSMesa alone, 8-bit"),
                               ("baseline", "frameCostFloat", "OSMesa alone, float")):
        for mode in ("rgb", "ci"):
            for g in grids:
                cells = [fmt_us(frame_median(frames, side, t, f"{bench}/{mode}/{g}"))
                         for t in THREAD_NAMES]
                add(f"| {label} | {'RGB' if mode == 'rgb' else 'CI'} | {g} | "
                    + " | ".join(cells) + " |")
    add("")

    add("## Presentation")
    add("")
    p = find(driver, "present")["us"]
    m = find(driver, "memcpyAndMemset")["us"]
    add("`vgaClearBuffer`'s copy of the 64,000-byte BackBuffer into frame memory and its "
        "zeroing, against `memcpy` plus `memset` of the same bytes between the same blocks.")
    add("")
    add("| vgaClearBuffer | memcpy + memset | ratio | target |")
    add("|---|---|---|---|")
    add(f"| {fmt_us(p)} | {fmt_us(m)} | {p / m:.2f} | ≤ 2: {verdict(p / m <= 2)} |")
    add("")

    add("## Mesh build")
    add("")
    add("`buildWaveMesh` for one frame, single-threaded, allocation and release included, "
        "against a loop that takes and releases the same arrays and fills them with one square "
        "root, one sine and one cosine a vertex. \"Bytes as stated\": the run-time heap holds "
        "exactly F · ((X + 1)(Y + 1) + X · Y) · 24 bytes after the build.")
    add("")
    add("| vertices | build | baseline | ratio | target ≤ 1.5 | bytes | bytes as stated |")
    add("|---|---|---|---|---|---|---|")
    for k, v in enumerate(MESH_VERTICES):
        build = find(driver, f"meshBuild/{k}")
        loop = find(driver, f"sineCosineRoot/{k}")
        b_rate = build["vertices_per_s"] / 1e6
        l_rate = loop["vertices_per_s"] / 1e6
        ratio = l_rate / b_rate
        exact = "yes" if build["bytes_as_stated"] == 1 else "**no**"
        add(f"| {v:,} | {b_rate:.1f} M/s | {l_rate:.1f} M/s | {ratio:.2f} | "
            f"{verdict(ratio <= 1.5)} | {int(build['mesh_bytes']):,} | {exact} |")
    add("")
    add(f"Peak memory of a process that builds one mesh (`ripplex_mesh_memory X Y F`; peak is "
        f"ru_maxrss). Allowance stated: the mesh's bytes plus {MEMORY_ALLOWANCE_KIB // 1024} MiB.")
    add("")
    add("| X × Y × F | mesh bytes | stated bytes | resident before | peak | peak − mesh | "
        "within allowance |")
    add("|---|---|---|---|---|---|---|")
    for line in (folder / "mesh_memory.txt").read_text().splitlines():
        x, y, f, held, expected, before, peak = map(int, line.split())
        over = peak - held / 1024
        add(f"| {x} × {y} × {f} | {held:,} | {'same' if held == expected else f'**{expected:,}**'}"
            f" | {before / 1024:.1f} MiB | {peak / 1024:.1f} MiB | {over / 1024:.1f} MiB | "
            f"{verdict(over <= MEMORY_ALLOWANCE_KIB)} |")
    add("")

    processes = json.loads((folder / "processes.json").read_text())
    rounds = processes["rounds"]
    add("## Start-up")
    add("")
    s_us = find(driver, "startUp")["us"]
    c_us = find(baseline, "bareContext")["us"]
    add("**Cold**, as a user meets it: from fork and exec of `ripplex` (headless, "
        "`RIPPLEX_KEYS=\"+2 esc\"`: the first picture reaches frame memory at the second pass's "
        "colour clear, then Esc ends the program) to its reaped exit, against a cold process that "
        "does the same set-up and renders the same two frames with OSMesa alone into an 8-bit "
        "store (`ripplex_osmesa_alone 10 10 2 0 bytes`, in its fastest thread setting). Twice: "
        "with llvmpipe's on-disk shader cache as users have it (a cache of the run's own, filled "
        "by one untimed run of each side first, so that later processes find their shaders "
        "there, as every start after a user's first does) and without a cache "
        "(MESA_SHADER_CACHE_DISABLE=true: each process compiles its shaders, as a user's very "
        f"first start does). {rounds} rounds, each running every side in every thread setting; "
        "ratios within each round, median of the rounds and their range. The program runs in "
        "its own choice of threads (\"unset\") and, as a second figure, in its fastest setting.")
    add("")
    add("| shader cache | program, cold | OSMesa alone, cold | ratio (range) | target | "
        "program in its fastest setting | ratio (range) | program CPU | baseline CPU |")
    add("|---|---|---|---|---|---|---|---|---|")
    for label, samples in processes["cold"].items():
        def wall(name):
            return [r[0] for r in samples[name]]

        def mid(name, k=0):
            return statistics.median(r[k] for r in samples[name])

        base_name = min((n for n in samples if n.startswith("baseline/")), key=mid)
        fastest_name = min((n for n in samples if n.startswith("program/")), key=mid)
        own = ratios(wall("program/default"), wall(base_name))
        fastest = ratios(wall(fastest_name), wall(base_name))
        shown = THREADS_SHOWN[THREAD_NAMES.index(fastest_name.split("/")[1])]
        base_shown = THREADS_SHOWN[THREAD_NAMES.index(base_name.split("/")[1])]
        add(f"| {label} | {fmt_us(mid('program/default') * 1e6)} | "
            f"{fmt_us(mid(base_name) * 1e6)} ({base_shown}) | {spread(own)} | "
            f"≤ 1.10: {verdict(statistics.median(own) <= 1.10)} | "
            f"{fmt_us(mid(fastest_name) * 1e6)} ({shown}) | {spread(fastest)} | "
            f"{fmt_us(mid('program/default', 1) * 1e6)} | {fmt_us(mid(base_name, 1) * 1e6)} |")
    add("")
    add("Cold start in every thread setting (wall, median of the rounds):")
    add("")
    add("| shader cache | side | " + " | ".join(THREADS_SHOWN) + " |")
    add("|---|---|" + "---|" * len(THREADS_SHOWN))
    for label, samples in processes["cold"].items():
        for side in ("program", "baseline"):
            cells = [fmt_us(statistics.median(r[0] for r in samples[f"{side}/{t}"]) * 1e6)
                     for t in THREAD_NAMES]
            add(f"| {label} | {'program' if side == 'program' else 'OSMesa alone, 8-bit'} | " +
                " | ".join(cells) + " |")
    add("")
    add(f"Warm: the program's start-up (command line, display opening with the driver context, "
        f"scene set-up with the default mesh, first reshape, first colour clear) repeated inside "
        f"one process, {fmt_us(s_us)}, against creating a bare OSMesa context of the binding's "
        f"visual and making it current on a 320 × 200 store, {fmt_us(c_us)} "
        f"({s_us / c_us:.2f}); llvmpipe's shaders are cached in memory after the first time.")
    add("")

    paced = processes["paced"]
    add("## CPU while watching")
    add("")
    add(f"Process CPU time (user + system, from wait4 or GNU time) a second of a run paced at "
        f"{30} passes a second, start-up excluded (a run of 105 passes minus one of 15, over "
        f"the 3 s between them). Baseline: OSMesa alone rendering the same frames into an 8-bit "
        f"store, paced the same way, in its least-CPU thread setting (by its median). {rounds} "
        f"rounds, each running every side once in every setting; ratios within each round, the "
        f"median of the rounds and their range. The window and the terminal are compared with "
        f"a headless run of the same round.")
    add("")
    base_name = min((n for n in paced if n.startswith("baseline/")),
                    key=lambda n: statistics.median(paced[n]))
    headless = paced["program/headless"]
    add("| display | CPU a second | against | ratio (range) | target |")
    add("|---|---|---|---|---|")
    for t in THREAD_NAMES:
        mark = " (least)" if "baseline/" + t == base_name else ""
        add(f"| OSMesa alone, 8-bit ({THREADS_SHOWN[THREAD_NAMES.index(t)]}){mark} | "
            f"{statistics.median(paced['baseline/' + t]) * 100:.1f} % | | | |")
    headless_ratio = ratios(headless, paced[base_name])
    add(f"| headless (`none`) | {statistics.median(headless) * 100:.1f} % | OSMesa alone | "
        f"{spread(headless_ratio)} | ≤ 1.15: "
        f"{verdict(statistics.median(headless_ratio) <= 1.15)} |")
    for key, label in (("paced_window", "window, default size (960 × 720, Xvfb)"),
                       ("paced_terminal", "terminal (tmux, 160 × 50)")):
        pairs = processes.get(key)
        if not pairs:
            add(f"| {label} | not measured | | | |")
            continue
        own = ratios([a for a, _ in pairs], [b for _, b in pairs])
        add(f"| {label} | {statistics.median(a for a, _ in pairs) * 100:.1f} % | headless | "
            f"{spread(own)} | ≤ 1.25: {verdict(statistics.median(own) <= 1.25)} |")
    add("")

    cold = processes["cold"]["disk cache"]
    program_peak = [sample[2] for sample in cold["program/default"]]
    alone_peak = [sample[2] for sample in cold["baseline/0"]]
    peak_ratio = ratios(program_peak, alone_peak)
    add("## Peak memory")
    add("")
    add("Peak resident memory (ru_maxrss) of the cold start-up runs above with the disk cache: "
        "the program in its own choice of threads (none at this grid) against OSMesa alone with "
        "no rasteriser threads, the same setting; per round, the median and range of the "
        "ratios.")
    add("")
    add("| program | OSMesa alone, 8-bit | ratio (range) | target |")
    add("|---|---|---|---|")
    add(f"| {statistics.median(program_peak) / 1024:.1f} MiB | "
        f"{statistics.median(alone_peak) / 1024:.1f} MiB | {spread(peak_ratio)} | ≤ 1.05: "
        f"{verdict(statistics.median(peak_ratio) <= 1.05)} |")
    add("")

    large = processes["large"]
    add("## Large grids")
    add("")
    add("Passes a second of the program paced at 30, headless, start-up excluded (a run of 50 "
        "passes minus one of 5), in its own choice of rasteriser threads (\"unset\") and in each "
        f"fixed setting; {rounds} rounds. The ratio compares the program's own choice with its "
        "best fixed setting (by its median) within each round.")
    add("")
    add("| cells a side | " + " | ".join(THREADS_SHOWN) + " | own choice ÷ best fixed (range) | "
        "target |")
    add("|---|" + "---|" * len(THREADS_SHOWN) + "---|---|")
    for cells in sorted({int(k.split("/")[0]) for k in large}):
        rates = {t: large[f"{cells}/{t}"] for t in THREAD_NAMES}
        best_fixed = max((t for t in THREAD_NAMES if t != "default"),
                         key=lambda t: statistics.median(rates[t]))
        own = ratios(rates["default"], rates[best_fixed])
        cells_shown = [f"{statistics.median(rates[t]):.1f}" for t in THREAD_NAMES]
        add(f"| {cells} | " + " | ".join(cells_shown) + f" | {spread(own)} (best: "
            f"{best_fixed}) | ≥ 0.95: {verdict(statistics.median(own) >= 0.95)} |")
    add("")

    add("## Scaling")
    add("")
    add("Whole headless processes at each grid and mesh length (`-grid N N -frames F`, "
        "unpaced): start-up is exec to the first picture and out (as above); the frame cost is "
        "the extra wall time of a longer run over its extra passes; peak is ru_maxrss.")
    add("")
    add("| cells a side | frames | mesh bytes | start-up | frame cost | peak memory |")
    add("|---|---|---|---|---|---|")
    for row in processes["scaling"]:
        if "skipped" in row:
            add(f"| {row['cells']} | {row['frames']} | {row['mesh_bytes']:,} | "
                f"not run: {row['skipped']} | | |")
            continue
        add(f"| {row['cells']} | {row['frames']} | {row['mesh_bytes']:,} | "
            f"{fmt_us(row['start'] * 1e6)} | {fmt_us(row['frame'] * 1e6)} | "
            f"{row['peak_kib'] / 1024:.1f} MiB |")
    add("")

    add("## Colour allocator")
    add("")
    add("Pixels a second through `vgaPutRgbSpan`, spans of 320 pixels without a mask.")
    add("")
    add("| spans of | pixels per second |")
    add("|---|---|")
    for name, label in (("oneColour", "one colour (the repeated-colour shortcut)"),
                        ("fewColours", "four colours taking turns (ColorCache lookups)"),
                        ("fullPalette", "new colours with the palette full (neighbour search, "
                                        "random fallback)")):
        rate = find(driver, name)["items_per_second"]
        add(f"| {label} | {rate / 1e6:.0f} M |")
    add("")
    # The reasons for the targets missed, measured by hand for the run above (bench/
    # missed_reasons.md), kept with the figures they explain.
    reasons = Path(__file__).with_name("missed_reasons.md")
    if reasons.exists():
        add(reasons.read_text().rstrip())
        add("")
    results_path.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
