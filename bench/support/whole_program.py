"""What the whole-program benchmark scripts share: the generated H.264 file, the plain
GStreamer pipeline they compare against, one measured run of a child process, and the
CPU and memory summary.

Imported by bench/media/playback_bench.py and bench/window/window_bench.py.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

# 10 s at 30 frames/s, H.264 with AAC sound; at 1920 x 1080 and 8000 kbit/s it is the
# test fixture bench-1080p30.mp4 (tests/support/Fixtures.cpp).
RECIPE = ("videotestsrc num-buffers=300 pattern=smpte horizontal-speed=4 ! "
          "video/x-raw,width={w},height={h},framerate=30/1 ! videoconvert ! "
          "x264enc speed-preset=veryfast bitrate={kbps} key-int-max=60 ! mp4mux name=mux ! filesink location={out} "
          "audiotestsrc num-buffers=300 samplesperbuffer=1600 wave=sine ! audio/x-raw,rate=48000,channels=2 ! "
          "audioconvert ! avenc_aac ! mux.")

# The synchronised fakesink both sides play the sound into (OSTREVIN_AUDIO_SINK for
# the program), so that a sound device makes no difference.
AUDIO_SINK = "fakesink sync=true"


def bench_file(build, name, width, height, kbps, given=None):
    """The file given, or the named file of RECIPE in the fixture folder, made when missing."""
    if given:
        return os.path.abspath(given)
    folder = os.environ.get("OSTREVIN_FIXTURES") or os.path.join(build, "fixtures")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        part = os.path.join(folder, ".%s.%d.part" % (name, os.getpid()))
        print("making", path, "...", flush=True)
        recipe = RECIPE.format(w=width, h=height, kbps=kbps, out=part)
        subprocess.run(["gst-launch-1.0", "-q", "-e"] + recipe.split(), check=True)
        os.replace(part, path)
    return path


def plain_command(media):
    """gst-launch-1.0 playbin into a BGR videoconvert and synchronised fakesinks."""
    return ["gst-launch-1.0", "-q", "playbin", "uri=file://" + media,
            "video-sink=videoconvert ! video/x-raw,format=BGR ! fakesink sync=true",
            "audio-sink=" + AUDIO_SINK]


def measure(args, env):
    """CPU seconds (user + system), peak RSS in MiB, wall seconds and standard output
    of one child run to its end; exits the script when the child fails."""
    start = time.monotonic()
    with tempfile.TemporaryFile("w+") as out:
        child = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.DEVNULL)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            child.wait()
            raise
        code = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read()
    if code != 0:
        sys.exit("%s exited with %d" % (args[0], code))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, time.monotonic() - start, text


def print_summary(results):
    """Prints the CPU and peak-memory lines of results: {"ours": [(cpu, rss), ...],
    "plain": [...], ...}, one pair per run, the runs of ours and plain alternating.
    Returns the medians of CPU and of RSS by name."""
    cpu = {k: statistics.median(c for c, _ in v) for k, v in results.items() if v}
    rss = {k: statistics.median(r for _, r in v) for k, v in results.items() if v}
    # Other load on the machine comes and goes between runs; the ratio of each pair
    # of neighbouring runs cancels most of it, so its median is printed beside the
    # ratio of the medians.
    paired = statistics.median(o[0] / p[0] for o, p in zip(results["ours"], results["plain"]))
    print("CPU:  median ours %.2f s, plain %.2f s: ratio %.3f; median of paired ratios %.3f (target <= 1.10)"
          % (cpu["ours"], cpu["plain"], cpu["ours"] / cpu["plain"], paired))
    print("peak: median ours %.1f MiB, plain %.1f MiB: difference %+.1f MiB (target <= +40 MB)"
          % (rss["ours"], rss["plain"], rss["ours"] - rss["plain"]))
    return cpu, rss
