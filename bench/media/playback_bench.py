#!/usr/bin/env python3
"""Playback benchmark: the program's media layer against plain gst-launch-1.0.

Plays a 1080p30 H.264 file of 10 s (with AAC sound) to its end, headless, through
  1. ostrevin_playback_driver: TFilterGraph with the grabber bound and the preview
     shown (QT_QPA_PLATFORM=offscreen), and
  2. gst-launch-1.0 playbin video-sink="videoconvert ! video/x-raw,format=BGR !
     fakesink sync=true" audio-sink="fakesink sync=true",
alternating, several times, and prints the CPU seconds (user + system) and the peak
resident memory of each run, the medians and their ratios. Both use a synchronised
fakesink for the sound (OSTREVIN_AUDIO_SINK), so a sound device makes no difference.

Targets: CPU <= 1.10 x and peak memory <= +40 MB of the plain pipeline.

Usage: bench/media/playback_bench.py [--build DIR] [--runs N] [--file FILE] [--frame-sink]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The same recipe as the test fixture bench-1080p30.mp4 (tests/support/Fixtures.cpp).
RECIPE = ("videotestsrc num-buffers=300 pattern=smpte horizontal-speed=4 ! "
          "video/x-raw,width=1920,height=1080,framerate=30/1 ! videoconvert ! "
          "x264enc speed-preset=veryfast bitrate=8000 key-int-max=60 ! mp4mux name=mux ! filesink location={out} "
          "audiotestsrc num-buffers=300 samplesperbuffer=1600 wave=sine ! audio/x-raw,rate=48000,channels=2 ! "
          "audioconvert ! avenc_aac ! mux.")


def bench_file(build, given):
    if given:
        return os.path.abspath(given)
    folder = os.environ.get("OSTREVIN_FIXTURES") or os.path.join(build, "fixtures")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "bench-1080p30.mp4")
    if not os.path.exists(path):
        part = os.path.join(folder, ".bench-1080p30.mp4.%d.part" % os.getpid())
        print("making", path, "...", flush=True)
        args = ["gst-launch-1.0", "-q", "-e"] + [t.replace("{out}", part) for t in RECIPE.split()]
        subprocess.run(args, check=True)
        os.replace(part, path)
    return path


def find_driver(build):
    for candidate in ("bench/media/ostrevin_playback_driver", "media/ostrevin_playback_driver"):
        path = os.path.join(build, candidate)
        if os.access(path, os.X_OK):
            return path
    sys.exit("ostrevin_playback_driver not found under %s: build it (ninja -C %s ostrevin_playback_driver)"
             % (build, build))


def measure(args, env):
    """CPU seconds (user + system) and peak RSS in MiB of one child run to its end."""
    start = time.monotonic()
    child = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s exited with %d" % (args[0], child.returncode))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--file")
    parser.add_argument("--frame-sink", action="store_true",
                        help="the driver also copies every frame into a picture area, as the window does")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    media = bench_file(build, options.file)
    driver = find_driver(build)
    uri = "file://" + media
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", OSTREVIN_AUDIO_SINK="fakesink sync=true")
    ours = [driver, media] + (["--frame-sink"] if options.frame_sink else [])
    plain = ["gst-launch-1.0", "-q", "playbin", "uri=" + uri,
             "video-sink=videoconvert ! video/x-raw,format=BGR ! fakesink sync=true",
             "audio-sink=fakesink sync=true"]

    results = {"ours": [], "plain": []}
    print("file: %s" % media)
    print("%-6s %-5s %9s %10s %8s" % ("run", "what", "cpu s", "peak MiB", "wall s"))
    for run in range(1, options.runs + 1):
        for name, args in (("ours", ours), ("plain", plain)):
            cpu, rss, wall = measure(args, env)
            results[name].append((cpu, rss))
            print("%-6d %-5s %9.2f %10.1f %8.2f" % (run, name, cpu, rss, wall), flush=True)

    # Other load on the machine comes and goes between runs; the ratio of each pair
    # of neighbouring runs cancels most of it, so its median is printed beside the
    # ratio of the medians.
    cpu = {k: statistics.median(c for c, _ in v) for k, v in results.items()}
    rss = {k: statistics.median(r for _, r in v) for k, v in results.items()}
    paired = statistics.median(o[0] / p[0] for o, p in zip(results["ours"], results["plain"]))
    print()
    print("CPU:  median ours %.2f s, plain %.2f s: ratio %.3f; median of paired ratios %.3f (target <= 1.10)"
          % (cpu["ours"], cpu["plain"], cpu["ours"] / cpu["plain"], paired))
    print("peak: median ours %.1f MiB, plain %.1f MiB: difference %+.1f MiB (target <= +40 MiB)"
          % (rss["ours"], rss["plain"], rss["ours"] - rss["plain"]))

if __name__ == "__main__":
    main()
