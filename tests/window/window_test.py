#!/usr/bin/python3
"""The application as a person uses it, under a virtual display.

    window_test.py QUORREL_BINARY FIXTURES_DIR SHOTS_DIR

Starts the real `quorrel` with an empty home folder: it opens on the setup screen, installs the
tiny CLIP checkpoint from a local model mirror (the button is pressed, the progress shows),
moves to the drop screen, keeps its minimum size, then a second `quorrel FOLDER` hands a folder
of generated photos, videos, audio and documents to it over the session bus, and the window
plays the sort to its result bar. Screenshots of the window at
those moments go to SHOTS_DIR and are probed at computed points; the output folder and its run
record are read back and the originals compared with what they were. Needs DISPLAY (xvfb-run),
xdotool, ImageMagick's import, ffmpeg.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BINARY, FIXTURES, SHOTS = sys.argv[1], sys.argv[2], sys.argv[3]
WIDTH, HEIGHT = 1280, 800


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(*args, **kwargs):
    # Every tool gets a time limit: a hung xdotool or import fails the test with its name
    # instead of holding it until CTest's own limit.
    try:
        return subprocess.run(args, check=True, capture_output=True, text=True,
                              timeout=kwargs.pop("timeout", 30), **kwargs)
    except subprocess.TimeoutExpired:
        fail("timed out running " + " ".join(args))


def focus(window):
    # `windowfocus --sync` waits without end for a focus change the server may never report;
    # ask again until the window has the keyboard, for ten seconds, then go on: what the keys
    # do next is checked on the screen.
    for _ in range(20):
        run("xdotool", "windowfocus", window)
        time.sleep(0.1)
        if run("xdotool", "getwindowfocus").stdout.strip() == window:
            return
        time.sleep(0.4)
    print("window test: window " + window + " was not reported focused", file=sys.stderr)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_sources(folder):
    """A small shoot: photos, a video, audio and documents, all generated here."""
    os.makedirs(folder)
    ff = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
    for i, (pattern, size) in enumerate(
        [("testsrc2", "800x600"), ("smptebars", "640x480"), ("rgbtestsrc", "1024x768"),
         ("mandelbrot", "640x640"), ("testsrc", "900x600"), ("cellauto", "640x480")]):
        run(*ff, "-f", "lavfi", "-i", f"{pattern}=s={size}", "-frames:v", "1",
            os.path.join(folder, f"IMG_{1000 + i}.jpg"))
    make_media = os.path.join(FIXTURES, "engine", "make-media.sh")
    run("sh", make_media, "mute", os.path.join(folder, "clip.mp4"))
    run("sh", make_media, "jingle", os.path.join(folder, "jingle.m4a"))
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("Shopping list: tomatoes, basil, olive oil.\n")
    with open(os.path.join(folder, "budget.csv"), "w") as f:
        f.write("item,cost\nrent,900\nfood,300\n")


def make_mirror(resources, mirror):
    """The tiny checkpoint laid out like the hub's revision folder, and a manifest for it."""
    os.makedirs(mirror)
    tiny = os.path.join(FIXTURES, "clip", "tiny.mlpackage")
    tokenizer = os.path.join(FIXTURES, "clip", "tokenizer")
    entries = {"clip": [(os.path.join(tiny, "config.json"), "clip/CLIP.mlpackage/config.json"),
                        (os.path.join(tiny, "model.safetensors"),
                         "clip/CLIP.mlpackage/model.safetensors")],
               "clip-tokenizer": [(os.path.join(tokenizer, "vocab.json"),
                                   "clip-tokenizer/vocab.json"),
                                  (os.path.join(tokenizer, "merges.txt"),
                                   "clip-tokenizer/merges.txt")]}
    with open(os.path.join(resources, "models.json")) as f:
        manifest = json.load(f)
    for component in manifest["components"]:
        files = []
        for source, path in entries.get(component["id"], []):
            name = os.path.basename(source)
            shutil.copy(source, os.path.join(mirror, name))
            files.append({"path": path,
                          "url": "https://models.invalid/tiny/resolve/main/" + name,
                          "sha256": sha256(source), "size": os.path.getsize(source)})
        if files:
            component["files"] = files
    with open(os.path.join(resources, "models.json"), "w") as f:
        json.dump(manifest, f, indent=1)


def window_id():
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorrel$"],
                               capture_output=True, text=True, timeout=10).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    fail("the window never appeared")


def geometry(window):
    out = run("xdotool", "getwindowgeometry", "--shell", window).stdout
    values = dict(line.split("=") for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def shot(window, name):
    path = os.path.join(SHOTS, name + ".png")
    run("import", "-window", window, path)
    return path


def pixel(path, x, y):
    out = run("convert", path, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
              f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:").stdout
    return tuple(int(v) for v in out.split(","))


def dark(rgb):
    return sum(rgb) < 200


def pink(rgb):
    r, g, b = rgb
    return r > 170 and g < 170 and b > 80 and r - g > 60


def longest_run(values, step=2):
    best, current = [], []
    for v in values:
        current = current + [v] if current and v - current[-1] == step else [v]
        if len(current) > len(best):
            best = current
    return best


def wait_for(predicate, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def log_text(state):
    try:
        with open(os.path.join(state, "Quorrel", "quorrel.log"), errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main():
    # One session bus for the run, so a second launch can find the first.
    if not os.environ.get("QUORREL_TEST_BUS") and shutil.which("dbus-run-session"):
        os.environ["QUORREL_TEST_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    os.makedirs(SHOTS, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quorrel-window-")
    try:
        home = os.path.join(work, "home")
        os.makedirs(home)
        resources = os.path.join(work, "resources")
        shutil.copytree(os.path.join(os.path.dirname(BINARY), "..", "share", "quorrel"),
                        resources)
        mirror = os.path.join(work, "mirror")
        make_mirror(resources, mirror)
        sources = os.path.join(home, "Shoot")
        make_sources(sources)
        before = {name: sha256(os.path.join(sources, name)) for name in os.listdir(sources)}
        output = os.path.join(work, "sorted")
        os.makedirs(output)

        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                   QUORREL_RESOURCES=resources, QUORREL_MODEL_MIRROR=mirror,
                   QUORREL_LOG="1")
        state = env["XDG_STATE_HOME"]
        # The output folder the start card would offer, chosen beforehand as a user would.
        os.makedirs(env["XDG_CONFIG_HOME"] + "/Quorrel")
        with open(env["XDG_CONFIG_HOME"] + "/Quorrel/Quorrel.conf", "w") as f:
            f.write(f"[General]\noutputBookmark={output}\n")

        # First launch: the setup screen, then the download from the mirror.
        app = subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(SHOTS, "quorrel.log"), "w"))
        window = window_id()
        time.sleep(1.5)
        _, _, w, h = geometry(window)
        if w < 1060 or h < 700:
            fail(f"the window opened at {w} x {h}")
        setup = shot(window, "1-setup")
        # The download button is the one pink capsule on the centre line below the model card.
        ys = longest_run([y for y in range(h // 3, h - 20, 2) if pink(pixel(setup, w // 2, y))])
        if not ys:
            fail("no download button on the setup screen")
        button = (w // 2, (ys[0] + ys[-1]) // 2)
        run("xdotool", "mousemove", "--window", window, str(button[0]), str(button[1]),
            "click", "1")
        time.sleep(0.3)
        shot(window, "2-downloading")
        models = os.path.join(env["XDG_DATA_HOME"], "Quorrel", "models")
        wait_for(lambda: os.path.exists(os.path.join(models, "clip", ".quorrel-verified-clip")),
                 60, "the models to install")
        time.sleep(1.5)
        drop = shot(window, "3-drop")
        if pink(pixel(drop, *button)):
            fail("the setup screen is still shown after the install")

        # The window asks the window manager for its content's minimum size.
        hints = run("xprop", "-id", window, "WM_NORMAL_HINTS").stdout
        match = re.search(r"minimum size: (\d+) by (\d+)", hints)
        if not match or int(match.group(1)) < 1060 or int(match.group(2)) < 700:
            fail("the window's minimum size is not 1060 x 700: " + hints.strip())

        # A second launch with the folder on its command line hands it to the open window
        # over the session bus and ends; the sort runs in the window.
        second = subprocess.run([BINARY, sources], env=env, capture_output=True, timeout=30)
        if second.returncode != 0:
            fail("the second launch failed: " + second.stderr.decode(errors="replace"))
        t0 = time.time()
        moments = [(1.0, "4-gathering"), (3.0, "5-flights")]
        for at, name in moments:
            time.sleep(max(0, t0 + at - time.time()))
            shot(window, name)
        flights = os.path.join(SHOTS, "5-flights.png")
        # Tiles gather around the middle of the scene: something other than the pale
        # backdrop shows within a quarter of the window around its centre.
        if not any(sum(pixel(flights, x, y)) < 600 for y in range(h // 4, 3 * h // 4, 10)
                   for x in range(w // 4, 3 * w // 4, 10)):
            fail("no tiles in the scene while it sorts")
        runs = lambda: [d for d in os.listdir(output)
                        if os.path.exists(os.path.join(output, d, "quorrel.json"))]
        wait_for(lambda: runs(), 120, "the run record")
        time.sleep(2.5)
        shot(window, "6-end-wave")
        wait_for(lambda: "scene: ending" in log_text(state) or "stage done" in log_text(state),
                 30, "the end of the scene")
        time.sleep(6)
        bar = shot(window, "7-result-bar")
        # The result bar sits along the bottom edge: its pink "Show in File Manager" button
        # lies on a row of the lowest 140 points, right of the centre.
        if not any(pink(pixel(bar, x, y)) for y in range(h - 140, h - 10, 6)
                   for x in range(w // 2, w * 4 // 5, 12)):
            fail("no result bar after the sort")

        # The Help menu, opened from the keyboard, for a look at its items and shortcuts.
        focus(window)
        run("xdotool", "key", "alt+h")
        time.sleep(0.5)
        shot(window, "8-help-menu")
        run("xdotool", "key", "Escape")
        time.sleep(0.3)
        run("xdotool", "key", "alt+q")
        time.sleep(0.5)
        shot(window, "8-quorrel-menu")
        run("xdotool", "key", "Escape")
        time.sleep(0.3)

        # New Shoot acts while the settings window has the keyboard: the result bar goes (its
        # pink button stood in the lowest 70 points, below the start card that replaces it).
        run("xdotool", "key", "ctrl+comma")
        settings = None
        for _ in range(50):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Quorrel Settings$"], capture_output=True,
                                   text=True, timeout=10).stdout.split()
            if found:
                settings = found[0]
                break
            time.sleep(0.1)
        if not settings:
            fail("Ctrl+, opened no settings window")
        focus(settings)
        time.sleep(0.3)
        run("xdotool", "key", "ctrl+n")
        time.sleep(1.5)
        fresh = shot(window, "9-new-shoot-from-settings")
        if any(pink(pixel(fresh, x, y)) for y in range(h - 70, h - 30, 4)
               for x in range(w // 2, w * 4 // 5, 12)):
            fail("Ctrl+N in the settings window left the result bar")
        app.terminate()
        app.wait(timeout=20)

        record_dir = os.path.join(output, runs()[0])
        with open(os.path.join(record_dir, "quorrel.json")) as f:
            record = json.load(f)
        names = sorted(os.path.basename(e["original"]) for e in record["files"])
        if names != sorted(before):
            fail(f"the record lists {names}, the folder holds {sorted(before)}")
        for entry in record["files"]:
            placed = os.path.join(record_dir, entry["relativePath"])
            if not os.path.isfile(placed):
                fail("not placed: " + entry["relativePath"])
        after = {name: sha256(os.path.join(sources, name)) for name in os.listdir(sources)}
        if after != before:
            fail("the originals changed")
        print("window test: %d files sorted into %s" % (len(names), record_dir))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
