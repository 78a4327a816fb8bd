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
        runs[name] = record
    return runs, data.get("context", {})


THREAD_NAMES = ["default", "0", "1", "2", "4"]
THREADS_SHOWN = ["unset", "0", "1", "2", "4"]


def frame_runs(folder):
    """side -> thread setting -> benchmark name -> median µs over the repetitions."""
    samples = {}
    repetitions = set()
    for path in sorted(folder.glob("*.json")):
        side, threads, repetition = path.stem.split("-")
        repetitions.add(repetition)
        runs, _ = medians(path)
        for name, record in runs.items():
            samples.setdefault(side, {}).setdefault(threads, {}).setdefault(
                name.split("/min_warmup")[0], []).append(record["us"])
    result = {side: {t: {n: statistics.median(v) for n, v in names.items()}
                     for t, names in by_thread.items()} for side, by_thread in samples.items()}
    return {"medians": result, "repetitions": len(repetitions)}


def best(frames, side, name):
    """The fastest thread setting's median for one benchmark: (µs, setting as shown)."""
    options = [(frames["medians"][side][t][name], THREADS_SHOWN[i])
               for i, t in enumerate(THREAD_NAMES) if t in frames["medians"][side]]
    return min(options)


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
        "colour-index baselines are the same call stream on the same kind of context. Each side "
        "in each rasteriser thread setting in a process of its own, interleaved, "
        f"{frames['repetitions']} repetitions; each side's fastest setting is shown (in "
        "brackets). The program's own default is LP_NUM_THREADS=0.")
    add("")
    add("![frame cost](frame_cost.svg)")
    add("")
    add("| mode | cells a side | whole pass | OSMesa alone, 8-bit | ratio | target | "
        "OSMesa alone, float | ratio |")
    add("|---|---|---|---|---|---|---|---|")
    grids = [10, 40, 160, 640]
    series = []
    limits = {10: 1.10, 40: 1.05, 160: 1.05}
    for mode, colour in (("rgb", "#c33"), ("ci", "#36c")):
        own, base = [], []
        for g in grids:
            d, dt = best(frames, "driver", f"frameCost/{mode}/{g}")
            b, bt = best(frames, "baseline", f"frameCost/{mode}/{g}")
            f, ft = best(frames, "baseline", f"frameCostFloat/{mode}/{g}")
            own.append(d)
            base.append(b)
            ratio = d / b
            target = f"≤ {limits[g]:.2f}: {verdict(ratio <= limits[g])}" if g in limits else ""
            label = "RGB" if mode == "rgb" else "colour-index"
            add(f"| {label} | {g} | {fmt_us(d)} ({dt}) | {fmt_us(b)} ({bt}) | {ratio:.2f} | "
                f"{target} | {fmt_us(f)} ({ft}) | {d / f:.2f} |")
        name = "RGB" if mode == "rgb" else "colour-index"
        series.append((name, colour, own))
        series.append((name + " baseline (8-bit)", colour, base))
    plot(plot_path, series, grids)
    add("")
    add("Frame cost in every thread setting (LP_NUM_THREADS; \"unset\" is llvmpipe's default of "
        "one thread a core for the baselines and the program's default, 0, for the program):")
    add("")
    add("| side | mode | cells | " + " | ".join(THREADS_SHOWN) + " |")
    add("|---|---|---|" + "---|" * len(THREADS_SHOWN))
    for side, bench, label in (("driver", "frameCost", "program"),
                               ("baseline", "frameCost", "OSMesa alone, 8-bit"),
                               ("baseline", "frameCostFloat", "OSMesa alone, float")):
        for mode in ("rgb", "ci"):
            for g in grids:
                cells = [fmt_us(frames["medians"][side][t][f"{bench}/{mode}/{g}"])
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
    cold = processes["cold"]
    add("## Start-up")
    add("")
    base_name = min((n for n in cold if n.startswith("baseline/")), key=lambda n: cold[n]["wall"])
    fastest_name = min((n for n in cold if n.startswith("program/")), key=lambda n: cold[n]["wall"])
    prog, base, fastest = cold["program/default"], cold[base_name], cold[fastest_name]
    s = find(driver, "startUp")["us"]
    c = find(baseline, "bareContext")["us"]
    add("**Cold**, as a user meets it: from fork and exec of `ripplex` (headless, "
        "`RIPPLEX_KEYS=\"+2 esc\"`: the first picture reaches frame memory at the second pass's "
        "colour clear, then Esc ends the program) to its reaped exit, against a cold process that "
        "does the same set-up and renders the same two frames with OSMesa alone into an 8-bit "
        "store (`ripplex_osmesa_alone 10 10 2 0 bytes`, its fastest thread setting); both pay "
        "llvmpipe's first shader compiles. Medians of interleaved runs. The program runs as a "
        "user starts it (its own default of no rasteriser threads) and, as a second figure, in "
        "its fastest thread setting.")
    add("")
    add("| program, cold | OSMesa alone, cold | ratio | target | program in its fastest setting | "
        "ratio | program CPU | baseline CPU | **warm** start-up to first clear | "
        "**warm** bare context | warm ratio |")
    add("|---|---|---|---|---|---|---|---|---|---|---|")
    ratio = prog["wall"] / base["wall"]
    fastest_ratio = fastest["wall"] / base["wall"]
    add(f"| {fmt_us(prog['wall'] * 1e6)} | {fmt_us(base['wall'] * 1e6)} "
        f"({base_name.split('/')[1]}) | {ratio:.2f} | ≤ 1.10: {verdict(ratio <= 1.10)} | "
        f"{fmt_us(fastest['wall'] * 1e6)} ({fastest_name.split('/')[1]}) | "
        f"{fastest_ratio:.2f} | "
        f"{fmt_us(prog['cpu'] * 1e6)} | {fmt_us(base['cpu'] * 1e6)} | {fmt_us(s)} | "
        f"{fmt_us(c)} | {s / c:.2f} |")
    add("")
    add("Cold start in every thread setting (wall):")
    add("")
    add("| side | " + " | ".join(THREADS_SHOWN) + " |")
    add("|---|" + "---|" * len(THREADS_SHOWN))
    for side in ("program", "baseline"):
        cells = [fmt_us(cold[f"{side}/{t}"]["wall"] * 1e6) for t in THREAD_NAMES]
        add(f"| {'program' if side == 'program' else 'OSMesa alone, 8-bit'} | " +
            " | ".join(cells) + " |")
    add("")
    add("Warm: the program's start-up (command line, display opening with the driver context, "
        "scene set-up with the default mesh, first reshape, first colour clear) repeated inside "
        "one process, against creating a bare OSMesa context of the binding's visual and making "
        "it current on a 320 × 200 float store, also repeated; llvmpipe's shaders are cached "
        "after the first time, so this is not what a user meets.")
    add("")

    paced = processes["paced"]
    add("## CPU while watching")
    add("")
    add(f"Process CPU time (user + system, from wait4 or GNU time) a second of a run paced at "
        f"{30} passes a second, start-up excluded (a run of 105 passes minus one of 15, over "
        f"the 3 s between them). Baseline: OSMesa alone rendering the same frames into an 8-bit "
        f"store, paced the same way, in its least-CPU thread setting.")
    add("")
    base_name = min((n for n in paced if n.startswith("baseline/")), key=lambda n: paced[n])
    b = paced[base_name]
    headless = paced["program/headless"]
    add("| display | CPU a second | against | ratio | target |")
    add("|---|---|---|---|---|")
    add(f"| OSMesa alone, 8-bit ({base_name.split('/')[1]}) | {b * 100:.1f} % | | | |")
    for t in THREAD_NAMES:
        if t != base_name.split("/")[1]:
            add(f"| OSMesa alone, 8-bit ({THREADS_SHOWN[THREAD_NAMES.index(t)]}) | "
                f"{paced['baseline/' + t] * 100:.1f} % | | | |")
    add(f"| headless (`none`) | {headless * 100:.1f} % | OSMesa alone | {headless / b:.2f} | "
        f"≤ 1.40: {verdict(headless / b <= 1.40)} |")
    for display, label in (("window", "window, default size (960 × 720, Xvfb)"),
                           ("terminal", "terminal (tmux, 160 × 50)")):
        v = paced.get(f"program/{display}")
        if v is None:
            add(f"| {label} | not measured | | | |")
            continue
        add(f"| {label} | {v * 100:.1f} % | headless | {v / headless:.2f} | "
            f"≤ 1.25: {verdict(v / headless <= 1.25)} |")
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
    results_path.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
