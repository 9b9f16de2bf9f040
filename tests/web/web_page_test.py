#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web page in a real browser, against the headless program.

Serves the built page (build/web) on 127.0.0.1, opens it in Debian's chromium
through chromedriver, gives it keys and clicks as real input events, and after
each one waits until the page says the program has taken every input and the
canvas shows the screen ("settled"). The canvas, read with toDataURL, must be
the headless program's screenshot after the same inputs, pixel for pixel; the
text panel must hold what the headless program prints. A date set in the page
must still be there after a reload.

Exit status 77 (skipped), with the reason, when emscripten or chromium is not
installed or the page is not built (`make test` builds it where emscripten is).
"""
import argparse
import base64
import datetime
import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

SKIP = 77
CLOCK = "2024-03-15T10:20:00"
WAIT_SECONDS = 60  # how long a page may take to settle before the test fails

ARGS = None

# Where the page is clicked: the middle of what the screen's layout places, read
# from the layout's one file.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                       "layout.json"), encoding="utf-8") as _layout_file:
    LAYOUT = json.load(_layout_file)


def area_middle(area_id):
    """The middle of the click area `area_id` of the layout."""
    area = next(a for a in LAYOUT["clickAreas"] if a["id"] == area_id)
    return (sum(area["x"]) // 2, sum(area["y"]) // 2)


def city_middle(name):
    """The middle of the click box of the city `name`."""
    _, x, y, _, _ = next(row for row in LAYOUT["cities"]["rows"] if row[0] == name)
    box = LAYOUT["cityBox"]
    return (x + sum(box["x"]) // 2, y + sum(box["y"]) // 2)


def without_seconds(picture):
    """A decoded picture with the clock's seconds digits blacked out: a run in simulated
    time and a stopped clock show the same screen but for them."""
    width, height, pixels = picture
    digits = LAYOUT["digits"]
    top, left = (digits["row"] - 1) * 16, (digits["second"]["column"] - 1) * 8
    pixels = bytearray(pixels)
    for y in range(top, top + 16):
        at = (y * width + left) * 3
        pixels[at:at + 16 * 3] = bytes(16 * 3)
    return width, height, bytes(pixels)


def decode_png(data, alpha=False):
    """(width, height, RGB bytes) of an 8-bit PNG: indexed, RGB or RGBA, not interlaced;
    RGBA bytes with `alpha` (RGBA pictures only)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette = 8, b"", None
    width = height = colour_type = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour_type not in (2, 3, 6):
                raise ValueError("unsupported PNG form")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    channels = {2: 3, 3: 1, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if colour_type == 3:
        rgb = bytearray()
        for index in pixels:
            rgb += palette[index * 3:index * 3 + 3]
        return width, height, bytes(rgb)
    if colour_type == 6:
        if alpha:
            return width, height, pixels
        return width, height, bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
    return width, height, pixels


def first_difference(expected, actual):
    """A readable note of where two decoded pictures first differ, or None."""
    (ew, eh, ep), (aw, ah, ap) = expected, actual
    if (ew, eh) != (aw, ah):
        return f"size {aw}x{ah}, expected {ew}x{eh}"
    if ep == ap:
        return None
    count = sum(1 for i in range(0, len(ep), 3) if ep[i:i + 3] != ap[i:i + 3])
    i = next(i for i in range(0, len(ep), 3) if ep[i:i + 3] != ap[i:i + 3])
    x, y = (i // 3) % ew, (i // 3) // ew
    return (f"{count} pixels differ; first at ({x}, {y}): {tuple(ap[i:i + 3])}, "
            f"expected {tuple(ep[i:i + 3])}")


def headless_run(script_lines, extra=()):
    """Screenshots (name -> decoded picture) and output of `tamo --headless` on a script."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(ARGS.web_dir, "tamo.gsl"), folder)
        with open(os.path.join(folder, "script"), "w") as script:
            script.write("\n".join(script_lines) + "\n")
        done = subprocess.run([ARGS.tamo, "--headless", "--clock", "fixed:" + CLOCK, *extra,
                               "--script", "script"], cwd=folder, capture_output=True,
                              timeout=WAIT_SECONDS)
        if done.returncode != 0:
            raise AssertionError(f"headless run failed: {done.stderr.decode()}")
        shots = {}
        for name in os.listdir(folder):
            if name.endswith(".png"):
                with open(os.path.join(folder, name), "rb") as f:
                    shots[name[:-4]] = decode_png(f.read())
        return shots, done.stdout.decode("latin-1")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=ARGS.web_dir)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        cls.profile = tempfile.TemporaryDirectory()

        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = ARGS.chromium
        for flag in ["--headless=new", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-gpu", "--window-size=1500,1400", "--force-device-scale-factor=1",
                     "--user-data-dir=" + cls.profile.name]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        cls.driver = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.profile.cleanup()

    # The page ---------------------------------------------------------------

    def open(self, query):
        self.driver.get(self.base + query)
        self.wait_settled()

    def page_state(self):
        return self.driver.execute_script("return window.tamoPage || null;")

    def wait_for(self, what, condition):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.02).until(
                lambda d: condition(self.page_state() or {}))
            return self.page_state()
        except Exception:
            self.fail(f"the page never came to {what}: {self.page_state()}; "
                      f"browser log: {self.browser_log()}")

    def browser_log(self):
        try:
            return [entry["message"] for entry in self.driver.get_log("browser")]
        except Exception:
            return []

    def wait_settled(self):
        """Until the program rests with every input taken and the canvas up to date."""
        self.wait_for("rest", lambda s: s.get("phase") == "running" and s.get("settled")
                      and s.get("applied") == s.get("received"))

    def wait_ended(self):
        return self.wait_for("the program's end", lambda s: s.get("phase") == "ended")

    def canvas(self, name="screen", alpha=False):
        url = self.driver.execute_script(
            f"return document.getElementById('{name}').toDataURL('image/png');")
        return decode_png(base64.b64decode(url.split(",", 1)[1]), alpha)

    def cursor_box(self):
        """The box (x1, y1, x2, y2) of what the mouse cursor's layer shows, or None."""
        width, height, rgba = self.canvas("cursor", alpha=True)
        shown = [(i // 4 % width, i // 4 // width) for i in range(3, len(rgba), 4) if rgba[i]]
        if not shown:
            return None
        xs, ys = [x for x, _ in shown], [y for _, y in shown]
        return min(xs), min(ys), max(xs), max(ys)

    def panel(self):
        return self.driver.execute_script(
            "return Array.from(document.getElementById('terminal').childNodes)"
            ".filter(n => !(n.classList && n.classList.contains('hint')))"
            ".map(n => n.textContent).join('');")

    def received(self):
        return self.page_state()["received"]

    def key(self, name):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        keys = {"Right": Keys.ARROW_RIGHT, "Up": Keys.ARROW_UP, "PgDn": Keys.PAGE_DOWN,
                "PgUp": Keys.PAGE_UP,
                "F1": Keys.F1, "Space": Keys.SPACE, "Enter": Keys.ENTER, "Esc": Keys.ESCAPE,
                "+": "+", "-": "-", "*": "*", "?": "?"}
        before = self.received()
        ActionChains(self.driver).send_keys(keys[name]).perform()
        self.wait_for("the key's arrival", lambda s: s.get("received", 0) > before)

    def click(self, x, y, button="left"):
        """A click on screen pixel (x, y), through the canvas's own scale."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.mouse_button import MouseButton
        rect = self.driver.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width / 640];")
        left, top, scale = rect
        before = self.received()
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(int(left + (x + 0.5) * scale),
                                                int(top + (y + 0.5) * scale))
        which = MouseButton.LEFT if button == "left" else MouseButton.RIGHT
        actions.pointer_action.pointer_down(which)
        actions.pointer_action.pointer_up(which)
        actions.perform()
        self.wait_for("the click's arrival", lambda s: s.get("received", 0) > before)

    def assertCanvasIs(self, expected, what):
        difference = first_difference(expected, self.canvas())
        self.assertIsNone(difference, f"{what}: {difference}")

    # The cases --------------------------------------------------------------

    def test_session_matches_the_headless_program(self):
        # Each step: the input, then a screenshot named after it.
        city = city_middle("JERUSALEM")
        exit_area = area_middle("exit")
        steps = [("start-up", None), ("month-by-key", ("key", "Right")),
                 ("minute-by-plus", ("key", "+")), ("minute-by-minus", ("key", "-")),
                 ("hour-by-page-down", ("key", "PgDn")),
                 ("calendar-button", ("click", *area_middle("monthUp"))),
                 ("city", ("click", *city)), ("original-date", ("key", "*")),
                 ("help-page", ("key", "F1")), ("help-closed", ("key", "Space")),
                 ("greeting-by-question-mark", ("key", "?"))]
        script = []
        for name, step in steps:
            if step and step[0] == "key":
                script.append(f"key {step[1]}")
            elif step:
                script.append(f"click {step[1]} {step[2]}")
            script.append(f"screenshot {name}.png")
        script.append(f"click {exit_area[0]} {exit_area[1]}")
        shots, output = headless_run(script)
        for (before, _), (after, _) in zip(steps, steps[1:]):
            self.assertTrue(shots[before] != shots[after], f"{after} changes the screen")

        # At twice the size, so that the mouse goes through the page's scaling.
        self.open(f"?clock=stopped:{CLOCK}&scale=2")
        width = self.driver.execute_script(
            "return document.getElementById('screen').getBoundingClientRect().width;")
        self.assertEqual(width, 1280, "?scale=2 shows each screen pixel as 2x2")
        for name, step in steps:
            if step and step[0] == "key":
                self.key(step[1])
            elif step:
                self.click(step[1], step[2])
            self.wait_settled()
            self.assertCanvasIs(shots[name], name)
            if name == "city":
                # The driver's arrow, on its own layer, has its hot spot where the click was.
                box = self.cursor_box()
                self.assertIsNotNone(box, "the mouse cursor shows")
                self.assertEqual(box[:2], city, box)
                self.assertLess(box[2], city[0] + 16, box)
                self.assertLess(box[3], city[1] + 16, box)
        self.click(*exit_area)
        state = self.wait_ended()
        self.assertEqual(state["exitCode"], 0)
        self.assertEqual(self.panel(), output)
        self.assertIn("03-15-2024", self.panel(), "the exit line leaves the date as it was")

    def test_fixed_clock_starts_there_and_runs_on(self):
        _, output = headless_run(["key Esc"])
        self.open("")  # started, and so done with the storage, before it is cleared
        self.driver.execute_script("localStorage.clear();")
        self.open(f"?clock=fixed:{CLOCK}")
        # The seconds turning on the canvas: the clock runs on from where it started.
        frames = self.page_state()["frames"]
        self.wait_for("the clock's next second", lambda s: s.get("frames", 0) > frames)
        self.key("Esc")
        self.wait_ended()
        day, time = self.panel().split()[:2]
        self.assertEqual(day, "03-15-2024", self.panel())
        self.assertTrue("10:20:01" <= time < "10:21:00", self.panel())
        # The exit line as the headless program prints it, at the page's own second.
        self.assertEqual(self.panel(), re.sub(r"10:20:\d\d", time, output))
        self.assertIsNone(self.driver.execute_script("return localStorage.getItem('tamo.clock');"),
                          "a fixed clock keeps nothing")

    def screen_layout(self):
        """The scale the screen is shown at, whether it is that exactly and centred in the
        stage, and the scale the stage has room for: the largest whole one from 2, else
        the largest."""
        return self.driver.execute_script("""
            const stage = document.getElementById('stage');
            const s = stage.getBoundingClientRect();
            const r = document.getElementById('screen').getBoundingClientRect();
            const scale = r.width / 640;
            const room = Math.min(stage.clientWidth / 640, stage.clientHeight / 480);
            const whole = room >= 2 ? Math.floor(room) : room;
            // A size that fits is whole device pixels, 4 across at a time.
            const fits = Math.abs(whole - scale) < 4 / 640 ? scale : whole;
            const centred = Math.abs(r.left - s.left - (stage.clientWidth - r.width) / 2) < 1 &&
                            Math.abs(r.top - s.top - (stage.clientHeight - r.height) / 2) < 1;
            // Sizes are laid out in 1/64 of a pixel.
            return {scale: scale, exact: Math.abs(r.height - 480 * scale) < 0.05, centred: centred,
                    fits: fits,
                    fullscreen: document.fullscreenElement ? document.fullscreenElement.id : null};
        """)

    def wait_layout(self, what, condition):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            return WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.02).until(
                lambda d: (lambda layout: layout if condition(layout) else None)(
                    self.screen_layout()))
        except Exception:
            self.fail(f"the screen never came to {what}: {self.screen_layout()}")

    def test_screen_takes_the_largest_whole_scale_in_a_window_and_fullscreen(self):
        shots, _ = headless_run(["screenshot start.png"])
        self.open(f"?clock=stopped:{CLOCK}")
        for size, scale in [((1500, 1400), 2), ((1000, 900), None)]:
            self.driver.set_window_size(*size)
            layout = self.wait_layout(f"scale {scale}", lambda l: l["scale"] == scale if scale
                                      else 1 < l["scale"] < 2 and l["scale"] == l["fits"])
            self.assertTrue(layout["exact"] and layout["centred"], layout)
        self.driver.set_window_size(1500, 1400)

        self.driver.find_element("id", "fullscreen").click()
        layout = self.wait_layout("fullscreen", lambda l: l["fullscreen"] == "stage"
                                  and l["scale"] == l["fits"])
        self.assertTrue(layout["exact"] and layout["centred"], layout)
        self.assertCanvasIs(shots["start"], "fullscreen")
        # Leaving the program leaves fullscreen, so that the panel with the exit line shows
        # (Enter: in fullscreen Esc is the browser's way out).
        self.key("Enter")
        self.wait_ended()
        self.wait_layout("the window again", lambda l: l["fullscreen"] is None)
        self.assertIn("03-15-2024", self.panel())

    def test_incompatible_display_shows_in_the_panel(self):
        _, output = headless_run(["key Space"], extra=("--adapter", "ega"))
        self.open(f"?clock=stopped:{CLOCK}&adapter=ega")
        self.assertIn("Moniteur incompatible", self.panel())
        self.key("Space")
        self.wait_ended()
        self.assertEqual(self.panel(), output)

    def test_bad_parameter_is_said(self):
        self.driver.get(self.base + "?clock=tomorrow")
        state = self.wait_ended()
        self.assertEqual(state["exitCode"], 2)
        self.assertIn("clock=tomorrow", self.panel())

    def test_date_set_in_the_page_survives_a_reload(self):
        self.open("")  # started, and so done with the storage, before it is cleared
        self.driver.execute_script("localStorage.clear();")
        self.open("")
        today = datetime.date.today()
        self.key("Up")  # a year on
        self.wait_settled()
        self.key("Enter")  # set the date and leave
        self.wait_ended()
        first = self.panel().split()[0]
        self.assertEqual(int(first[-4:]), today.year + 1, self.panel())
        self.assertIn("offset-micros", self.driver.execute_script(
            "return localStorage.getItem('tamo.clock');"))

        self.open("")
        self.click(320, 400, "right")  # the right button sets the date and leaves too
        self.wait_ended()
        self.assertEqual(self.panel().split()[0], first, "the date set before the reload")

    def test_restart_runs_the_program_again(self):
        shots, _ = headless_run(["screenshot start.png"])
        self.open(f"?clock=stopped:{CLOCK}")
        self.key("Esc")
        self.wait_ended()
        self.driver.find_element("id", "restart").click()
        self.wait_settled()
        self.assertCanvasIs(shots["start"], "after starting again")

        # While it runs, starting again leaves as closing the window does: the
        # month changed by the key is not written, and the new run starts at
        # the clock's own date.
        self.key("Right")
        self.wait_settled()
        self.assertIsNotNone(first_difference(shots["start"], self.canvas()))
        self.driver.find_element("id", "restart").click()
        # The new run's host has had no input yet; the old one had the key.
        self.wait_for("a new run", lambda s: s.get("phase") == "running" and s.get("settled")
                      and s.get("received") == 0)
        self.assertCanvasIs(shots["start"], "after starting again while running")


    # One input path ---------------------------------------------------------

    def test_a_burst_of_keys_gives_what_the_headless_program_gives(self):
        # 20 keys in one task, more than the BIOS buffer's 15: none is lost.
        shots, output = headless_run(["key Right"] * 20 + ["screenshot burst.png", "key Esc"])
        self.open(f"?clock=stopped:{CLOCK}")
        before = self.received()
        self.driver.execute_script("""
            const target = document.activeElement || document.body;
            for (let i = 0; i < 20; i++)
              for (const type of ["keydown", "keyup"])
                target.dispatchEvent(new KeyboardEvent(type, {code: "ArrowRight", key: "ArrowRight",
                                                              bubbles: true, cancelable: true}));""")
        self.wait_for("the burst's arrival", lambda s: s.get("received", 0) >= before + 40)
        self.wait_settled()
        # The headless run's clock ran on over the keys; the page's stood still.
        difference = first_difference(without_seconds(shots["burst"]),
                                      without_seconds(self.canvas()))
        self.assertIsNone(difference, f"after 20 keys at once: {difference}")
        self.key("Esc")
        self.wait_ended()
        self.assertEqual(self.panel(), re.sub(r"10:20:\d\d", "10:20:00", output))
        self.assertIn("11-15-2025", self.panel(), "20 months on")

    def hold_key(self, code, key, virtual_key, repeats):
        """`key` held: pressed, `repeats` auto-repeats about 30 a second, let go."""
        import time
        event = {"key": key, "code": code, "windowsVirtualKeyCode": virtual_key,
                 "nativeVirtualKeyCode": virtual_key}
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "rawKeyDown", **event})
        for _ in range(repeats):
            time.sleep(1 / 30)  # the pace of a keyboard's repeat, not a wait for the page
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                        {"type": "rawKeyDown", "autoRepeat": True, **event})
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", **event})

    def test_a_held_key_stops_changing_the_page_when_let_go(self):
        self.open(f"?clock=stopped:{CLOCK}")  # a stopped clock: only the keys change the canvas
        # When the canvas last changed, and when the key went up, on the page's own clock.
        self.driver.execute_script("""
            const present = Module.page.present;
            window.lastPresentAt = null;
            Module.page.present = function(...args) {
              window.lastPresentAt = performance.now();
              return present.apply(this, args);
            };
            addEventListener("keyup", () => { window.releasedAt = performance.now(); }, true);""")
        frames = self.page_state()["frames"]
        self.hold_key("ArrowRight", "ArrowRight", 39, 30)
        self.wait_for("the key's release", lambda s: s.get("applied") == s.get("received"))
        self.wait_settled()
        changes = self.page_state()["frames"] - frames
        self.assertGreater(changes, 2, "the held key repeated")
        late = self.driver.execute_script("return window.lastPresentAt - window.releasedAt;")
        self.assertLessEqual(late, 300, f"the page changed {late:.0f} ms after the key was let go")

    def test_enter_on_a_focused_page_button_presses_it(self):
        shots, _ = headless_run(["screenshot start.png"])
        self.open(f"?clock=stopped:{CLOCK}")
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        shown = "return document.getElementById('show-keys').getAttribute('aria-expanded');"
        self.driver.execute_script("document.getElementById('show-keys').focus();")
        received = self.received()
        for key, expanded in [(Keys.ENTER, "true"), (Keys.SPACE, "false"), (Keys.ENTER, "true")]:
            ActionChains(self.driver).send_keys(key).perform()
            self.assertEqual(self.driver.execute_script(shown), expanded)
        self.wait_settled()
        state = self.page_state()
        self.assertEqual(state["phase"], "running", "Enter on the button left the program")
        self.assertEqual(state["received"], received, "the program was given the button's keys")
        self.assertCanvasIs(shots["start"], "the program runs on")
        # The program has its keys again once no button has the focus.
        self.driver.execute_script("document.activeElement.blur();")
        self.key("Enter")
        self.wait_ended()
        self.assertIn("03-15-2024", self.panel())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--web-dir", required=True)
    parser.add_argument("--tamo", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--chromedriver",
                        default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    ARGS, rest = parser.parse_known_args()
    ARGS.web_dir, ARGS.tamo = os.path.abspath(ARGS.web_dir), os.path.abspath(ARGS.tamo)
    if not shutil.which("emcc"):
        print("skipped: emscripten is not installed")
        return SKIP
    if not os.access(ARGS.chromium, os.X_OK) or not os.access(ARGS.chromedriver, os.X_OK):
        print("skipped: chromium or chromium-driver is not installed")
        return SKIP
    missing = [f for f in ("index.html", "tamo.js", "tamo.wasm", "tamo.gsl")
               if not os.path.exists(os.path.join(ARGS.web_dir, f))]
    if missing:
        print(f"skipped: the page is not built ({ARGS.web_dir} lacks {', '.join(missing)}): "
              "`make web` builds it")
        return SKIP
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
