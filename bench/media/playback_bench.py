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
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "support"))
import whole_program  # noqa: E402


def find_driver(build):
    for candidate in ("bench/media/ostrevin_playback_driver", "media/ostrevin_playback_driver"):
        path = os.path.join(build, candidate)
        if os.access(path, os.X_OK):
            return path
    sys.exit("ostrevin_playback_driver not found under %s: build it (ninja -C %s ostrevin_playback_driver)"
             % (build, build))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--file")
    parser.add_argument("--frame-sink", action="store_true",
                        help="the driver also copies every frame into a picture area, as the window does")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    media = whole_program.bench_file(build, "bench-1080p30.mp4", 1920, 1080, 8000, options.file)
    driver = find_driver(build)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", OSTREVIN_AUDIO_SINK=whole_program.AUDIO_SINK)
    ours = [driver, media] + (["--frame-sink"] if options.frame_sink else [])
    plain = whole_program.plain_command(media)

    results = {"ours": [], "plain": []}
    print("file: %s" % media)
    print("%-6s %-5s %9s %10s %8s" % ("run", "what", "cpu s", "peak MiB", "wall s"))
    for run in range(1, options.runs + 1):
        for name, args in (("ours", ours), ("plain", plain)):
            cpu, rss, wall, _ = whole_program.measure(args, env)
            results[name].append((cpu, rss))
            print("%-6d %-5s %9.2f %10.1f %8.2f" % (run, name, cpu, rss, wall), flush=True)

    print()
    whole_program.print_summary(results)


if __name__ == "__main__":
    main()
