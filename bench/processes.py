#!/usr/bin/env python3
"""Whole-process measurements: cold start-up, CPU a second while paced, passes a second on
large grids, and the scaling table.

    processes.py BUILD_FOLDER OUT.json [REPETITIONS [ROUNDS]]

The program and its baseline, the same frames rendered by OSMesa alone (ripplex_osmesa_alone)
into an 8-bit RGBA store, run interleaved in rounds: each round runs every side in every thread
setting once, and a round's ratio compares that round's runs only, so that the machine's load
of the moment falls on both sides alike. The report takes the median of the per-round ratios
and their spread. Wall time is taken from fork to the reaped exit; CPU is the child's user +
system time from wait4.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

THREAD_SETTINGS = ["default", "0", "1", "2", "4"]
PACED_FPS = 30


def environment(threads, extra=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("RIPPLEX_") and k not in ("LP_NUM_THREADS", "DISPLAY")}
    if threads != "default":
        env["LP_NUM_THREADS"] = threads
    env.update(extra or {})
    return env


def run(argv, env, cwd=None):
    """(wall seconds, CPU seconds, peak resident KiB) of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


class Programs:
    def __init__(self, build):
        self.ripplex = str(build / "ripplex")
        self.alone = str(build / "bench" / "ripplex_osmesa_alone")

    def program(self, passes, cells=10, frames=10, fps=0, threads="default", extra=None):
        """The program headless: PASSES passes of its loop (the first picture reaches frame
        memory at the second), then Esc."""
        env = environment(threads, {"RIPPLEX_DISPLAY": "none", "RIPPLEX_FPS": str(fps),
                                    "RIPPLEX_KEYS": f"+{passes} esc", **(extra or {})})
        return run([self.ripplex, "-grid", str(cells), str(cells), "-frames", str(frames)], env)

    def baseline(self, passes, cells=10, frames=10, fps=0, threads="default", extra=None):
        return run([self.alone, str(cells), str(frames), str(passes), str(fps), "bytes"],
                   environment(threads, extra))


def median(values):
    return statistics.median(values)


def cold_start(p, rounds):
    """Exec to the first picture in frame memory and out: two passes, every side in every
    thread setting each round. Twice: with llvmpipe's on-disk shader cache as users have it
    (a cache of the run's own, filled by one untimed run of each side first, so that both
    find their shaders there) and without one (MESA_SHADER_CACHE_DISABLE), where every
    process compiles its shaders anew. Per sample: [wall, cpu, peak KiB] a round."""
    results = {}
    with tempfile.TemporaryDirectory(prefix="ripplex-bench-cache-") as cache:
        for label, extra in (("disk cache", {"MESA_SHADER_CACHE_DIR": cache}),
                             ("no cache", {"MESA_SHADER_CACHE_DISABLE": "true"})):
            for t in THREAD_SETTINGS:
                p.program(2, threads=t, extra=extra)
                p.baseline(2, threads=t, extra=extra)
            samples = {f"program/{t}": [] for t in THREAD_SETTINGS} | \
                {f"baseline/{t}": [] for t in THREAD_SETTINGS}
            for _ in range(rounds):
                for t in THREAD_SETTINGS:
                    samples[f"program/{t}"].append(list(p.program(2, threads=t, extra=extra)))
                    samples[f"baseline/{t}"].append(list(p.baseline(2, threads=t, extra=extra)))
            results[label] = samples
    return results


def paced_rate(measure, short, long):
    """CPU seconds a second of a run paced at 30 passes a second, start-up excluded: the
    difference between a long and a short run over the difference of their passes."""
    a = measure(short)
    b = measure(long)
    return (b[1] - a[1]) / ((long - short) / PACED_FPS)


def paced_cpu(p, rounds, short=15, long=105):
    """Per round: the program headless and the baseline in every thread setting."""
    result = {"program/headless": []} | {f"baseline/{t}": [] for t in THREAD_SETTINGS}
    for _ in range(rounds):
        result["program/headless"].append(
            paced_rate(lambda n: p.program(n, fps=PACED_FPS), short, long))
        for t in THREAD_SETTINGS:
            result[f"baseline/{t}"].append(
                paced_rate(lambda n, t=t: p.baseline(n, fps=PACED_FPS, threads=t), short, long))
    return result


LARGE_GRIDS = [320, 400, 480]


def large_grids(p, rounds, short=5, long=50):
    """Passes a second of the program paced at 30 on large grids, start-up excluded (the extra
    passes of a longer run over its extra wall time), in its own choice of rasteriser threads
    and in each fixed setting; per round."""
    result = {}
    for _ in range(rounds):
        for cells in LARGE_GRIDS:
            for t in THREAD_SETTINGS:
                a = p.program(short, cells=cells, frames=4, fps=PACED_FPS, threads=t)
                b = p.program(long, cells=cells, frames=4, fps=PACED_FPS, threads=t)
                result.setdefault(f"{cells}/{t}", []).append((long - short) / (b[0] - a[0]))
    return result


def xvfb_display():
    """A private Xvfb server: (process, display name), or None without Xvfb."""
    if shutil.which("Xvfb") is None:
        return None
    for number in range(140, 160):
        if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1920x1080x24",
                                   "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        for _ in range(100):
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return server, f":{number}"
            time.sleep(0.05)
        server.kill()
        server.wait()
    return None


def window_cpu(p, rounds, short=15, long=105):
    """Per round: [window, headless] CPU a second."""
    started = xvfb_display()
    if started is None:
        return None
    server, display = started
    try:
        values = []
        for _ in range(rounds):
            window = paced_rate(lambda n: p.program(n, fps=PACED_FPS, extra={
                "RIPPLEX_DISPLAY": "window", "DISPLAY": display}), short, long)
            headless = paced_rate(lambda n: p.program(n, fps=PACED_FPS), short, long)
            values.append([window, headless])
        return values
    finally:
        server.terminate()
        server.wait()


def terminal_cpu(p, rounds, short=15, long=105):
    """The terminal display in a private tmux server of 160 x 50; the program's CPU comes from
    GNU time inside the pane."""
    if shutil.which("tmux") is None or not Path("/usr/bin/time").exists():
        return None
    folder = Path(tempfile.mkdtemp(prefix="ripplex-bench-tmux-"))
    socket = str(folder / "socket")
    runs = iter(range(1_000_000))

    def one(passes):
        n = next(runs)
        out = folder / f"time-{n}.txt"
        done = folder / f"done-{n}"
        command = (f"env -u LP_NUM_THREADS RIPPLEX_DISPLAY=terminal RIPPLEX_FPS={PACED_FPS} "
                   f"RIPPLEX_KEYS='+{passes} esc' /usr/bin/time -f '%e %U %S' -o {out} "
                   f"{p.ripplex}; touch {done}")
        subprocess.run(["tmux", "-S", socket, "new-session", "-d", "-x", "160", "-y", "50",
                        "-e", "TERM=xterm-256color", command], check=True,
                       env={k: v for k, v in os.environ.items() if k != "TMUX"})
        deadline = time.time() + 60
        while not done.exists() and time.time() < deadline:
            time.sleep(0.05)
        wall, user, system = map(float, out.read_text().split()[-3:])
        return wall, user + system

    try:
        values = []
        for _ in range(rounds):
            terminal = paced_rate(one, short, long)
            headless = paced_rate(lambda n: p.program(n, fps=PACED_FPS), short, long)
            values.append([terminal, headless])
        return values
    finally:
        subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


# cells a side -> extra passes timed for the frame cost
SCALING_PASSES = {10: 600, 40: 200, 160: 40, 640: 8}
SCALING_FRAMES = [1, 10, 100]


def scaling(p, repetitions):
    rows = []
    for cells, passes in SCALING_PASSES.items():
        for frames in SCALING_FRAMES:
            mesh_bytes = frames * ((cells + 1) ** 2 + cells * cells) * 24
            if mesh_bytes > 1 << 30:
                rows.append({"cells": cells, "frames": frames, "mesh_bytes": mesh_bytes,
                             "skipped": "the mesh exceeds the default 1 GiB of machine memory"})
                continue
            starts, frame_costs, peaks = [], [], []
            for _ in range(repetitions):
                first = p.program(2, cells=cells, frames=frames)
                longer = p.program(2 + passes, cells=cells, frames=frames)
                starts.append(first[0])
                frame_costs.append((longer[0] - first[0]) / passes)
                peaks.append(max(first[2], longer[2]))
            rows.append({"cells": cells, "frames": frames, "mesh_bytes": mesh_bytes,
                         "start": median(starts), "frame": median(frame_costs),
                         "peak_kib": median(peaks)})
    return rows


def main():
    build, out = Path(sys.argv[1]), Path(sys.argv[2])
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    p = Programs(build)
    print("cold start-up", file=sys.stderr)
    results = {"rounds": rounds, "cold": cold_start(p, rounds)}
    print("CPU while paced", file=sys.stderr)
    results["paced"] = paced_cpu(p, rounds)
    results["paced_window"] = window_cpu(p, rounds)
    results["paced_terminal"] = terminal_cpu(p, rounds)
    print("large grids", file=sys.stderr)
    results["large"] = large_grids(p, rounds)
    print("scaling", file=sys.stderr)
    results["scaling"] = scaling(p, repetitions)
    out.write_text(json.dumps(results, indent=1) + "\n")


if __name__ == "__main__":
    main()
