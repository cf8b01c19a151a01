#!/usr/bin/env python3
"""CPU of the program playing a film in its window against a bare GStreamer player, under Xvfb.

    bench/media/picture_cpu.py BUILD_DIR [--display :34] [--seconds 20] [--rounds 3] [--work DIR]
                               [--heights 720,1080] [--cases default,full]

Generates a 720p25 and a 1080p25 film (gst-launch, no downloads) with a SAMI file of captions beside each, starts
Xvfb and openbox, then for each film plays it for --seconds in the program's window (default window, then the
window maximised with the video column as wide as it goes) and in `gst-launch-1.0 playbin ... video-sink=ximagesink`,
alternating the two, --rounds times. CPU is the process's own utime+stime from /proc (wall time says nothing on a
shared machine), in % of one core; the X server's CPU over the same seconds is shown beside it, since both ways of
drawing hand pixels to it. Run by hand; prints one table.

The program keeps its settings in BUILD_DIR/bin/Calvetta.ini (target calvetta_data); the script sets the window
there for each run and puts the file back as it was at the end.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def generate(work, height):
    width = height * 16 // 9
    film = os.path.join(work, f"film{height}.mkv")
    if not os.path.exists(film):
        subprocess.run(
            ["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=750", "pattern=smpte", "!",
             f"video/x-raw,width={width},height={height},framerate=25/1", "!", "timeoverlay", "font-desc=Sans 48", "!",
             "vp8enc", "deadline=1", "cpu-used=16", "keyframe-max-dist=50", "target-bitrate=4000000", "!",
             "matroskamux", "name=m", "!", "filesink", f"location={film}.part",
             "audiotestsrc", "num-buffers=3000", "samplesperbuffer=441", "!", "audio/x-raw,rate=44100", "!",
             "audioconvert", "!", "vorbisenc", "!", "m."], check=True)
        os.rename(film + ".part", film)
    smi = os.path.join(work, f"film{height}.smi")
    lines = ["<SAMI>", "<HEAD>", '<STYLE TYPE="text/css"><!--', "P {text-align:center;}",
             ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}", "-->", "</STYLE>", "</HEAD>", "<BODY>"]
    for i in range(15):
        lines.append(f"<SYNC Start={i * 2000}><P Class=KRCC>")
        lines.append(f"Calvetta 데모 영상입니다 {i + 1}<br>두 번째 줄")
        lines.append(f"<SYNC Start={i * 2000 + 1600}><P Class=KRCC>&nbsp;")
    lines += ["</BODY>", "</SAMI>", ""]
    with open(smi, "w", encoding="utf-8") as f:
        f.write("\r\n".join(lines))
    return film


def window_of(display, pid, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True,
                           env=dict(os.environ, DISPLAY=display))
        ids = r.stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.3)
    return None


def measure(pid, xpid, seconds, settle):
    time.sleep(settle)
    c0, x0, t0 = cpu_seconds(pid), cpu_seconds(xpid), time.monotonic()
    time.sleep(seconds)
    c1, x1, t1 = cpu_seconds(pid), cpu_seconds(xpid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0), 100.0 * (x1 - x0) / (t1 - t0)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_bare(film, display, xpid, seconds):
    proc = subprocess.Popen(["gst-launch-1.0", "-q", "playbin", f"uri=file://{film}", "video-sink=ximagesink"],
                            env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        return measure(proc.pid, xpid, seconds, settle=3)
    finally:
        stop(proc)


def write_ini(ini, original, maximised):
    # The shipped settings, and for the large case a maximised window with the video column at its widest.
    with open(original, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    values = {"W_STATE": "2", "W_SPLIT1": "1500"} if maximised else {}
    section = ""
    for i, line in enumerate(lines):
        if line.startswith("["):
            section = line
        key = line.split("=", 1)[0]
        if section == "[Calvetta]" and key in values:
            lines[i] = f"{key}={values[key]}"
    with open(ini, "w", encoding="utf-8-sig") as f:
        f.write("\r\n".join(lines) + "\r\n")


def run_program(app, film, display, xpid, seconds, ini, original, maximised):
    write_ini(ini, original, maximised)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    proc = subprocess.Popen([app, film], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = window_of(display, proc.pid)
        if not wid:
            raise RuntimeError("the program's window did not appear")
        time.sleep(2)  # the film opens after the window shows
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], env=env, capture_output=True)
        subprocess.run(["xdotool", "key", "--window", wid, "F6"], env=env, check=True)  # pause/play: plays
        return measure(proc.pid, xpid, seconds, settle=2)
    finally:
        stop(proc)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--display", default=":34")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--work", default="/tmp/calvetta-picture-bench")
    ap.add_argument("--heights", default="720,1080", help="which of the generated films to play")
    ap.add_argument("--cases", default="default,full", help="default window, full screen (maximised), or both")
    a = ap.parse_args()
    app = os.path.abspath(os.path.join(a.build, "bin", "Calvetta"))
    ini = os.path.join(os.path.dirname(app), "Calvetta.ini")
    os.makedirs(a.work, exist_ok=True)
    films = [generate(a.work, int(h)) for h in a.heights.split(",")]
    cases = [c for c in (("default window", False), ("full screen", True)) if c[0].split()[0] in a.cases.split(",")]

    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=a.display), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(1)
    saved = ini + ".bench-saved"
    if not os.path.exists(ini):
        sys.exit(f"{ini} is missing: build the target calvetta_data first")
    shutil.copy2(ini, saved)
    results = {}
    try:
        for film in films:
            for case, maximised in cases:
                for r in range(a.rounds):
                    # Alternate which goes first, so that load from elsewhere falls on both alike.
                    order = ("bare", "program") if r % 2 == 0 else ("program", "bare")
                    for who in order:
                        if who == "bare":
                            fig = run_bare(film, a.display, xvfb.pid, a.seconds)
                        else:
                            fig = run_program(app, film, a.display, xvfb.pid, a.seconds, ini, saved, maximised)
                        results.setdefault((film, case, who), []).append(fig)
                        print(f"  {os.path.basename(film)} {case:14} round {r + 1} {who:7} "
                              f"{fig[0]:5.1f} % (X server {fig[1]:5.1f} %)", file=sys.stderr, flush=True)
    finally:
        stop(wm)
        stop(xvfb)
        shutil.move(saved, ini)

    print(f"CPU in % of one core over {a.seconds:.0f} s, median of {a.rounds} alternating rounds "
          "(X server's share in brackets)")
    print(f"{'film':14} {'case':15} {'program':>16} {'bare playbin':>16} {'ratio':>6} {'ratio with X':>13}")
    for film in films:
        for case, _ in cases:
            p = results[(film, case, "program")]
            b = results[(film, case, "bare")]
            pm, px = statistics.median(x[0] for x in p), statistics.median(x[1] for x in p)
            bm, bx = statistics.median(x[0] for x in b), statistics.median(x[1] for x in b)
            print(f"{os.path.basename(film):14} {case:15} {pm:7.1f} ({px:5.1f}) {bm:7.1f} ({bx:5.1f}) "
                  f"{pm / bm:6.2f} {(pm + px) / (bm + bx):13.2f}")


if __name__ == "__main__":
    main()
