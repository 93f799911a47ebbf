#!/usr/bin/env python3
"""Whole-program benchmark: the program in its real window against plain gst-launch-1.0.

Plays a 10-s H.264 file with AAC sound to its end through
  1. ostrevin_window_driver: the program's start sequence and main window on an X
     server (Xvfb, QT_QPA_PLATFORM=xcb), the file opened through the window's own
     open handler (only the file dialog's answer is given), default settings: live
     display ticked, preview shown; and
  2. gst-launch-1.0 playbin video-sink="videoconvert ! video/x-raw,format=BGR !
     fakesink sync=true" audio-sink="fakesink sync=true",
alternating, several times, and prints the CPU seconds (user + system, of the
process and its threads, not of the X server) and the peak resident memory of each
run, their medians and ratios, and what passed where in the program: frames in the
file, frames at the grabber, frames the frame sink installed, paints of the picture
area and of the preview. Both use a synchronised fakesink for the sound
(OSTREVIN_AUDIO_SINK), so a sound device makes no difference.

Two cases by default: 1080p30 on every core, and 4K30 with both processes pinned
(taskset) to two cores (--pin, default 13,14).

Targets: CPU <= 1.10 x and peak memory <= +40 MB of the plain pipeline; at 4K on two
cores every frame of the file reaches the grabber and the frame sink.

Usage: bench/window/window_bench.py [--build DIR] [--runs N] [--case 1080p|4k|both]
                                    [--pin CPUS] [--all-cpus CPUS] [--file-1080p F] [--file-4k F]
                                    [--before OTHER_BUILD]
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "support"))
import whole_program  # noqa: E402

# The files of the two cases: name, width, height, kbit/s (the 1080p one is the test
# fixture's).
CASES = {"1080p": ("bench-1080p30.mp4", 1920, 1080, 8000), "4k": ("bench-2160p30.mp4", 3840, 2160, 20000)}


def bench_file(build, case, given):
    return whole_program.bench_file(build, *CASES[case], given)


def file_frames(media):
    """The video frames in the file, decoded as fast as possible."""
    out = subprocess.run(["gst-launch-1.0", "-v", "uridecodebin", "uri=file://" + media, "!", "video/x-raw", "!",
                          "fakesink", "sync=false", "silent=false"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    return sum(1 for line in out.splitlines() if "last-message = chain" in line)


def find_driver(build):
    path = os.path.join(build, "bench/window/ostrevin_window_driver")
    if not os.access(path, os.X_OK):
        sys.exit("%s not found: build it (ninja -C %s ostrevin_window_driver)" % (path, build))
    return path


def start_xvfb():
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed: run scripts/setup")
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def run_case(case, media, driver, env, runs, cpus, before=None):
    pin = ["taskset", "-c", cpus] if cpus else []
    ours = pin + [driver, media]
    programs = [("ours", ours)] + ([("before", pin + [before, media])] if before else [])
    plain = pin + whole_program.plain_command(media)
    frames = file_frames(media)
    print("\n== %s: %s, %d video frames, %s" % (case, media, frames, "cores " + cpus if cpus else "every core"))
    print("%-4s %-6s %7s %9s %7s %8s %8s %9s %9s %9s" % ("run", "what", "cpu s", "peak MiB", "wall s", "grabber",
                                                        "sink", "pic paint", "prev frm", "prev pnt"))
    results = {"ours": [], "plain": [], "before": []}
    counts = []
    for run in range(1, runs + 1):
        for name, args in programs + [("plain", plain)]:
            cpu, rss, wall, text = whole_program.measure(args, env)
            results[name].append((cpu, rss))
            row = ""
            if name != "plain":
                c = dict((k, int(v)) for k, v in re.findall(r"^(\w+) (\d+)$", text, re.M))
                if name == "ours":
                    counts.append(c)
                row = "%8d %8d %9d %9d %9d" % (c["grabber_frames"], c["sink_frames"], c["picture_paints"],
                                               c["preview_frames"], c["preview_paints"])
            print("%-4d %-6s %7.2f %9.1f %7.2f %s" % (run, name, cpu, rss, wall, row), flush=True)

    cpu, rss = whole_program.print_summary(results)
    med = {k: statistics.median(c[k] for c in counts) for k in counts[0]}
    lost = sum(1 for c in counts if c["grabber_frames"] != frames or c["sink_frames"] != frames)
    if before:
        print("before: median %.2f s, ratio %.3f, median of paired ratios %.3f; peak %+.1f MiB"
              % (cpu["before"], cpu["before"] / cpu["plain"],
                 statistics.median(o[0] / p[0] for o, p in zip(results["before"], results["plain"])),
                 rss["before"] - rss["plain"]))
    print("frames (medians): file %d, grabber %g, frame sink %g, picture paints %g, preview frames %g, "
          "preview paints %g; runs that lost a frame: %d of %d"
          % (frames, med["grabber_frames"], med["sink_frames"], med["picture_paints"], med["preview_frames"],
             med["preview_paints"], lost, runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--case", choices=("1080p", "4k", "both"), default="both")
    parser.add_argument("--pin", default="13,14", help="the two cores of the 4K case")
    parser.add_argument("--all-cpus", default="", help="cores of the 1080p case (default: no pinning)")
    parser.add_argument("--file-1080p")
    parser.add_argument("--file-4k")
    parser.add_argument("--before", help="another build whose driver runs in the same alternation (an earlier version)")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    driver = find_driver(build)
    before = find_driver(os.path.abspath(options.before)) if options.before else None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))  # the X server is stopped on the way out
    server, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", OSTREVIN_AUDIO_SINK=whole_program.AUDIO_SINK)
        env.pop("WAYLAND_DISPLAY", None)
        if options.case in ("1080p", "both"):
            run_case("1080p30", bench_file(build, "1080p", options.file_1080p), driver, env, options.runs,
                     options.all_cpus, before)
        if options.case in ("4k", "both"):
            run_case("2160p30", bench_file(build, "4k", options.file_4k), driver, env, options.runs, options.pin, before)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
