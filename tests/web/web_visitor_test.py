#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web page as its visitors meet it, in Debian's chromium through chromedriver.

A phone (mobile emulation, touch through the DevTools protocol) that has no
keys, laptop windows of several sizes, the browser's own keys, a screen reader's
live region, pages served badly, and a page opened again with its server gone.
The browser, the server and the comparison with the headless program are those
of web_page_test.py, imported from beside this file.

Exit status 77 (skipped) only when emscripten or chromium is not installed.
"""
import contextlib
import functools
import http.server
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

CLOCK = page.CLOCK
STOPPED = f"?clock=stopped:{CLOCK}"


@contextlib.contextmanager
def serving(folder, port=0, handler_class=page.QuietHandler):
    """The address of index.html served from `folder` on 127.0.0.1 (on `port`, or one free)."""
    handler = functools.partial(handler_class, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def silent_server(port):
    """A server on `port` that accepts every connection and never answers; yields the list of
    the connections it has accepted."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    accepted = []

    def accept():
        while True:
            try:
                accepted.append(listener.accept()[0])
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    try:
        yield accepted
    finally:
        listener.close()
        for connection in accepted:
            connection.close()


class LoggingHandler(page.QuietHandler):
    """The files asked for and the answers given, in the class's `log` (name, status)."""
    log = []

    def log_request(self, code="-", size="-"):
        type(self).log.append((self.path.split("?")[0].lstrip("/"), int(code)))


def stamp(folder):
    """`folder`'s page stamped again as the build its files make (cmake/StampPage.cmake)."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    subprocess.run(["cmake", f"-DWEB={folder}",
                    f"-DLAYOUT={os.path.join(top, 'assets', 'layout.json')}",
                    "-P", os.path.join(top, "cmake", "StampPage.cmake")], check=True,
                   capture_output=True, timeout=page.WAIT_SECONDS)


def older_build(folder):
    """Makes the page in `folder` another build whose four files all differ from this one's:
    the page's title, a mark tamo.js leaves (window.oldBuild), a custom section of tamo.wasm
    and bytes after the library's end, which the program does not read."""
    def edit(name, change):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(change(data))
    edit("index.html", lambda d: d.replace(b"<title>TAMO</title>", b"<title>TAMO (old)</title>"))
    edit("tamo.js", lambda d: d + b"\n;window.oldBuild = true;\n")
    name, payload = b"old", b"an older build"
    section = bytes([len(name)]) + name + payload
    edit("tamo.wasm", lambda d: d + bytes([0, len(section)]) + section)
    edit("tamo.gsl", lambda d: d + b"old build")
    stamp(folder)


def age(folder, days):
    """Every file of `folder` last changed `days` days ago (what Last-Modified says)."""
    when = time.time() - days * 86400
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (when, when))


def free_port():
    """A port free on 127.0.0.1 now, for servers that must come and go on one origin."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@contextlib.contextmanager
def page_copy(change=None):
    """A folder holding the built page, `change(folder)` applied to it."""
    with tempfile.TemporaryDirectory() as folder:
        for name in os.listdir(page.ARGS.web_dir):
            shutil.copy(os.path.join(page.ARGS.web_dir, name), folder)
        if change:
            change(folder)
        yield folder


class VisitorTest(page.WebPageTest):
    def tearDown(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    # Devices ----------------------------------------------------------------

    def phone(self, width=390, height=844):
        """A phone of `width` x `height` CSS pixels at 3 device pixels each, touch only."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 5})

    def window(self, width, height):
        """A laptop's browser window whose page is `width` x `height`."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def touch(self, x, y):
        """A tap at (x, y) CSS pixels of the page, as a finger gives it."""
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": points})

    def screen_point(self, x, y):
        """Screen pixel (x, y) in CSS pixels of the page."""
        left, top, scale = self.driver.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width / 640];")
        return left + (x + 0.5) * scale, top + (y + 0.5) * scale

    def tap_screen(self, x, y):
        before = self.received()
        self.touch(*self.screen_point(x, y))
        self.wait_for("the tap's arrival", lambda s: s.get("received", 0) > before)

    def message_lines(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#terminal .message'))"
            ".map(n => n.textContent.trim());")

    def wait_message(self, pattern):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            return WebDriverWait(self.driver, page.WAIT_SECONDS, poll_frequency=0.02).until(
                lambda d: next((m for m in self.message_lines() if re.search(pattern, m)), None))
        except Exception:
            self.fail(f"no message like {pattern!r}: {self.message_lines()}; "
                      f"panel {self.panel()!r}; log {self.browser_log()}")

    # The faults -------------------------------------------------------------

    def test_browser_keys_stay_the_browsers(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.open(STOPPED)
        # Seen after the page's own handlers; the browser then acts on none of them here.
        self.driver.execute_script("""
            window.seenKeys = [];
            addEventListener('keydown', (e) => {
              window.seenKeys.push([e.key, e.ctrlKey, e.defaultPrevented]);
              if (e.key !== 'Tab') e.preventDefault();
            });""")
        received = self.received()
        cases = [("F5", Keys.F5), ("F11", Keys.F11), ("F12", Keys.F12), ("F3", Keys.F3),
                 ("F6", Keys.F6), ("F7", Keys.F7), ("Ctrl+L", Keys.CONTROL + "l")]
        for name, keys in cases:
            chain = ActionChains(self.driver)
            if name.startswith("Ctrl+"):
                chain.key_down(Keys.CONTROL).send_keys("l").key_up(Keys.CONTROL)
            else:
                chain.send_keys(keys)
            chain.perform()
        seen = self.driver.execute_script("return window.seenKeys;")
        self.assertEqual([k for k in seen if k[2]], [], "a browser key was taken")
        self.assertEqual(len([k for k in seen if k[0] != "Control"]), len(cases), seen)
        # Tab and Shift+Tab go from button to button while the program runs.
        focused = []
        for chain in (ActionChains(self.driver).send_keys(Keys.TAB),
                      ActionChains(self.driver).send_keys(Keys.TAB),
                      ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB)
                      .key_up(Keys.SHIFT)):
            chain.perform()
            focused.append(self.driver.execute_script(
                "const e = document.activeElement; return e.tagName + '#' + e.id;"))
        tabs = [k for k in self.driver.execute_script("return window.seenKeys;") if k[0] == "Tab"]
        self.assertEqual(tabs, [["Tab", False, False]] * 3)
        self.assertTrue(all(f.startswith("BUTTON") for f in focused), focused)
        self.assertNotEqual(focused[0], focused[1])
        self.assertEqual(focused[0], focused[2], "Shift+Tab goes back")
        self.assertEqual(self.received(), received, "the program was given none of them")
        self.assertEqual(self.page_state()["phase"], "running")
        # The program's own keys are still its own.
        self.key("F1")
        self.wait_settled()
        self.assertTrue(self.driver.execute_script("return window.seenKeys.at(-1)[2];"))

    def test_a_tap_is_the_key_a_waiting_program_asks_for(self):
        help_area = page.area_middle("noteHelp")
        shots, _ = page.headless_run([f"click {help_area[0]} {help_area[1]}",
                                      "screenshot help.png", "key Space",
                                      "screenshot closed.png"])
        self.phone()
        self.open(STOPPED)
        self.tap_screen(*help_area)
        self.wait_settled()
        self.assertCanvasIs(shots["help"], "the help page opened by a tap")
        # A tap anywhere closes it, and is no click on what lies under it afterwards.
        self.tap_screen(*page.area_middle("exit"))
        self.wait_settled()
        self.assertCanvasIs(shots["closed"], "the help page closed by a tap")
        self.assertEqual(self.page_state()["phase"], "running")

        # "Moniteur incompatible" waits for a key too: a tap ends the program.
        _, output = page.headless_run(["key Space"], extra=("--adapter", "ega"))
        self.open(STOPPED + "&adapter=ega")
        self.assertIn("tap the screen", self.driver.find_element("id", "terminal").text)
        self.tap_screen(320, 240)
        self.wait_ended()
        self.assertEqual(self.panel(), output)

    def test_a_damaged_library_is_said_as_the_native_program_says_it(self):
        with open(os.path.join(page.ARGS.web_dir, "tamo.gsl"), "rb") as f:
            data = f.read()
        damages = {"cut short": data[:len(data) // 2],
                   "random bytes": random.Random(7).randbytes(len(data)), "empty": b""}
        for name, damaged in damages.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as native:
                with open(os.path.join(native, "tamo.gsl"), "wb") as f:
                    f.write(damaged)
                done = subprocess.run([page.ARGS.tamo, "-C", native, "--headless", "--clock",
                                       "fixed:" + CLOCK], capture_output=True, text=True,
                                      timeout=page.WAIT_SECONDS)
                said = done.stderr.strip().replace(native, ".")  # the page runs in its own folder
                self.assertIn("cannot load", said)

                def damage(folder):
                    with open(os.path.join(folder, "tamo.gsl"), "wb") as f:
                        f.write(damaged)
                with page_copy(damage) as folder, serving(folder) as address:
                    self.driver.get(address + STOPPED)
                    self.wait_settled()
                    self.assertEqual(self.wait_message("cannot load"), said)


    # The on-screen keys and the fit ------------------------------------------

    def tap_element(self, selector):
        x, y = self.driver.execute_script(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        before = self.received()
        self.touch(x, y)
        self.wait_for(f"the tap on {selector}", lambda s: s.get("received", 0) > before)

    def keys_shown(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#keys button[data-key]'))"
            ".filter(b => b.getClientRects().length > 0).map(b => b.dataset.key);")

    def test_a_phone_by_touch_alone(self):
        help_area, month_up = page.area_middle("noteHelp"), page.area_middle("monthUp")
        script = [f"click {help_area[0]} {help_area[1]}", "key Esc", "screenshot closed.png",
                  f"click {month_up[0]} {month_up[1]}", "screenshot month.png", "key Enter"]
        shots, output = page.headless_run(script)
        self.phone()
        self.open(STOPPED)
        self.assertEqual(sorted(self.keys_shown()), sorted(
            ["Enter", "Esc", "F1", "Left", "Right", "Up", "Down", "PgUp", "PgDn", "+", "-", "*"]),
            "a finger's page shows the program's keys at once")
        self.tap_screen(*help_area)
        self.wait_settled()
        self.tap_element('#keys [data-key="Esc"]')
        self.wait_settled()
        self.assertCanvasIs(shots["closed"], "the help page closed by the on-screen Esc")
        self.tap_screen(*month_up)
        self.wait_settled()
        self.assertCanvasIs(shots["month"], "the month up by a tap")
        self.tap_element('#keys [data-key="Enter"]')
        self.wait_ended()
        self.assertEqual(self.panel(), output)
        self.assertIn("04-15-2024", self.panel(), "the on-screen Enter wrote the edited date")
        overflow = self.driver.execute_script(
            "const t = document.getElementById('terminal'); return t.scrollWidth - t.clientWidth;")
        self.assertLessEqual(overflow, 0, "the exit line fits the phone's panel")

    def test_the_keys_are_one_click_away_on_a_laptop(self):
        shots, _ = page.headless_run(["key Right", "screenshot month.png"])
        self.window(1280, 720)
        self.open(STOPPED)
        self.assertEqual(self.keys_shown(), [], "a mouse's page keeps its keys folded")
        self.driver.find_element("id", "show-keys").click()
        self.assertEqual(len(self.keys_shown()), 12)
        self.assertEqual(self.driver.find_element("id", "show-keys").get_attribute(
            "aria-expanded"), "true")
        before = self.received()
        self.driver.find_element("css selector", '#keys [data-key="Right"]').click()
        self.wait_for("the key's arrival", lambda s: s.get("received", 0) > before)
        self.wait_settled()
        self.assertCanvasIs(shots["month"], "the on-screen month up")
        # The keyboard is the program's again after the click: Enter leaves.
        self.key("Enter")
        self.wait_ended()
        self.assertIn("04-15-2024", self.panel())

    def fit(self):
        """Where the screen, the page and the side's parts lie in the viewport."""
        return self.driver.execute_script("""
            const r = document.getElementById('screen').getBoundingClientRect();
            const stage = document.getElementById('stage');
            const ratio = devicePixelRatio;
            const room = Math.min(stage.clientWidth * ratio / 640, stage.clientHeight * ratio / 480);
            const parts = Array.from(document.querySelectorAll('#side button, #terminal, #note'))
                .filter(e => e.getClientRects().length > 0).map(e => e.getBoundingClientRect());
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
                    deviceScale: r.width * ratio / 640, room: room,
                    pageWidth: document.documentElement.scrollWidth,
                    pageHeight: document.documentElement.scrollHeight,
                    viewWidth: innerWidth, viewHeight: innerHeight,
                    partsRight: Math.max(...parts.map(p => p.right)),
                    partsLeft: Math.min(...parts.map(p => p.left))};""")

    def test_the_screen_fits_every_window(self):
        cases = [("laptop 1280x720", False, 1280, 720), ("laptop 1366x625", False, 1366, 625),
                 ("phone upright", True, 390, 844), ("phone on its side", True, 844, 390)]
        for name, is_phone, width, height in cases:
            with self.subTest(name):
                (self.phone if is_phone else self.window)(width, height)
                self.open(STOPPED)
                fit = self.fit()
                self.assertEqual((fit["viewWidth"], fit["viewHeight"]), (width, height))
                self.assertTrue(fit["left"] >= 0 and fit["top"] >= 0 and
                                fit["right"] <= width + 0.01 and fit["bottom"] <= height + 0.01,
                                fit)
                self.assertLessEqual(fit["pageWidth"], width, f"no scrolling: {fit}")
                self.assertLessEqual(fit["pageHeight"], height, f"no scrolling: {fit}")
                # Whole device pixels where 2 or more fit (laid out in 1/64 of a pixel).
                if fit["room"] >= 2:
                    self.assertAlmostEqual(fit["deviceScale"], int(fit["room"]), places=3,
                                           msg=fit)
                else:
                    self.assertAlmostEqual(fit["deviceScale"], fit["room"], places=2, msg=fit)
                self.assertTrue(fit["partsLeft"] >= 0 and fit["partsRight"] <= width + 0.01, fit)
                if name == "phone upright":
                    self.assertGreaterEqual(fit["width"], 0.9 * width, fit)


    # A screen reader ---------------------------------------------------------

    def spoken(self):
        return self.driver.execute_script(
            "return document.querySelector('[aria-live=polite]').textContent;")

    def wait_spoken(self, what, condition):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            return WebDriverWait(self.driver, page.WAIT_SECONDS, poll_frequency=0.02).until(
                lambda d: (lambda said: said if condition(said) else None)(self.spoken()))
        except Exception:
            self.fail(f"the live region never said {what}: {self.spoken()!r}")

    def test_a_screen_reader_hears_what_the_screen_says(self):
        self.open(STOPPED)
        region = self.driver.execute_script("""
            const live = document.querySelectorAll('[aria-live]');
            const canvas = document.getElementById('screen');
            return {live: Array.from(live, e => e.getAttribute('aria-live')),
                    role: canvas.getAttribute('role'), label: canvas.getAttribute('aria-label')};""")
        self.assertEqual(region["live"], ["polite"])
        self.assertEqual(region["role"], "img")
        self.assertIn("TAMO", region["label"])
        self.wait_spoken("the date line", lambda s: s == "Friday 15 March 2024.")
        self.click(*page.city_middle("JERUSALEM"))
        self.wait_spoken("the city's name", lambda s: s == "JERUSALEM.")
        self.key("F1")
        said = self.wait_spoken("the help page", lambda s: s.startswith("The help page is open"))
        self.assertIn("closes it", said)
        self.assertIn("TAMO (english version)", said)
        self.assertIn("PgDn and PgUp change hour", said)
        self.assertIn("\u2191 and \u2193 to change year", said)
        self.key("Esc")
        self.wait_spoken("the help page closed",
                         lambda s: s == "The help page is closed. Friday 15 March 2024.")
        self.key("Right")
        self.wait_spoken("the new month", lambda s: s == "Monday 15 April 2024.")
        self.key("Esc")
        self.wait_ended()
        self.wait_spoken("the exit line", lambda s: s == "The program has ended: 04-15-2024 "
                         "10:20:00. Start again runs it once more.")

        self.open(STOPPED + "&adapter=ega")
        self.wait_spoken("the start-up message", lambda s: s == "Moniteur incompatible. "
                         "Press a key or tap the screen.")

    def record_speech(self):
        """From now on, every text the live region is given, in window.saidTexts."""
        self.driver.execute_script("""
            if (window.saidObserver) window.saidObserver.disconnect();
            window.saidTexts = [];
            window.saidObserver = new MutationObserver(() => window.saidTexts.push(
                document.getElementById('spoken').textContent.trim()));
            window.saidObserver.observe(document.getElementById('spoken'),
                                        {childList: true, characterData: true, subtree: true});""")

    def said_texts(self):
        return self.driver.execute_script("return window.saidTexts;")

    def test_the_time_is_heard_when_changed_and_on_request(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.open(STOPPED)
        self.wait_spoken("the date line", lambda s: s == "Friday 15 March 2024.")
        self.record_speech()
        self.key("PgUp")
        self.wait_spoken("the new hour", lambda s: s == "The time is 11:20.")
        self.wait_settled()
        # Three quick steps are said once, at their end, with the time they come to.
        self.record_speech()
        received = self.received()
        ActionChains(self.driver).send_keys("+++").perform()
        self.wait_for("the three keys", lambda s: s.get("received", 0) >= received + 6)
        self.wait_spoken("the new minute", lambda s: s == "The time is 11:23.")
        self.assertEqual(self.said_texts(), ["The time is 11:23."])
        # A new month is the date line alone: the time is not said with it.
        self.key("Right")
        self.wait_spoken("the new month", lambda s: s == "Monday 15 April 2024.")
        # On request, from the button and from F2 (no key of the program's), each time.
        self.record_speech()
        self.driver.find_element("id", "say-time").click()
        self.wait_spoken("the date and time", lambda s: s.strip() ==
                         "Monday 15 April 2024, 11:23:00.")
        received = self.received()
        ActionChains(self.driver).send_keys(Keys.F2).perform()
        self.wait_for("F2 said", lambda s: len(self.said_texts()) == 2)
        self.assertEqual([t.strip() for t in self.said_texts()],
                         ["Monday 15 April 2024, 11:23:00."] * 2)
        self.assertEqual(self.received(), received, "F2 is the page's own")
        # The clock running on is never said by itself: a running clock's page says no time.
        self.open(f"?clock=fixed:{CLOCK}")
        self.record_speech()
        frames = self.page_state()["frames"]
        self.wait_for("the clock's next seconds", lambda s: s.get("frames", 0) >= frames + 2)
        self.assertEqual(self.said_texts(), [])

    # Fingers -----------------------------------------------------------------

    def tap_beside(self, x, y, dx_css, dy_css=0.0):
        """A finger's tap `dx_css`, `dy_css` CSS pixels from the middle of screen pixel (x, y)."""
        cx, cy = self.screen_point(x, y)
        before = self.received()
        self.touch(cx + dx_css, cy + dy_css)
        self.wait_for("the tap's arrival", lambda s: s.get("received", 0) > before)
        self.wait_settled()

    def boxes_within(self, box, reach_pixels):
        """The click boxes of the layout (cities, regions, areas) other than `box` that come
        within `reach_pixels` of it."""
        city = page.LAYOUT["cityBox"]
        boxes = [(a["x"][0], a["y"][0], a["x"][1], a["y"][1]) for a in page.LAYOUT["clickAreas"]]
        boxes += [(x + city["x"][0], y + city["y"][0], x + city["x"][1], y + city["y"][1])
                  for _, x, y, _, _ in page.LAYOUT["cities"]["rows"]]
        boxes += [(x[0], y[0], x[1], y[1]) for _, x, y in page.LAYOUT["regions"]["rows"]]
        near = []
        for other in boxes:
            gap_x = max(other[0] - box[2], box[0] - other[2], 0)
            gap_y = max(other[1] - box[3], box[1] - other[3], 0)
            if other != box and max(gap_x, gap_y) <= reach_pixels:
                near.append(other)
        return near

    def test_a_fingertip_beside_a_box_finds_it(self):
        city = page.LAYOUT["cityBox"]
        _, ex, ey, _, _ = next(r for r in page.LAYOUT["cities"]["rows"] if r[0] == "Eilat")
        eilat = (ex + city["x"][0], ey + city["y"][0], ex + city["x"][1], ey + city["y"][1])
        middle_y = (eilat[1] + eilat[3]) // 2
        hour_up, minute_up = (next(a for a in page.LAYOUT["clickAreas"] if a["id"] == name)
                              for name in ("hourUp", "minuteUp"))
        arrow_y = sum(hour_up["y"]) // 2
        shots, _ = page.headless_run([
            "screenshot start.png", f"click {eilat[0]} {middle_y}", "screenshot eilat.png",
            f"click {hour_up['x'][1]} {arrow_y}", "screenshot hour.png",
            f"click {minute_up['x'][0]} {arrow_y}", "screenshot minute.png"])
        self.phone()
        self.open(STOPPED)
        scale = self.driver.execute_script(
            "return document.getElementById('screen').getBoundingClientRect().width / 640;")
        self.assertEqual(self.boxes_within(eilat, 2 * 22 / scale), [],
                         "Eilat's box has no other near it")
        # Outside every box and beyond the reach of all: a tap there is nothing.
        self.tap_beside(100, 440, 0)
        self.assertCanvasIs(shots["start"], "a tap far from every box")
        # 12 CSS px left of Eilat's box: its name, as a click on its nearest pixel.
        self.record_speech()
        self.tap_beside(eilat[0], middle_y, -12 - 0.5 * scale)
        self.wait_spoken("the city's name", lambda s: s == "EILAT.")
        self.assertCanvasIs(shots["eilat"], "the city found beside its box")
        # Between the hour's and the minute's arrows, each tap goes to the nearer.
        gap = minute_up["x"][0] - hour_up["x"][1] - 1
        self.assertGreater(gap * scale, 6, "the arrows are apart")
        self.tap_beside(hour_up["x"][1], arrow_y, gap * scale / 3)
        self.assertCanvasIs(shots["hour"], "the tap nearer the hour's arrow")
        self.wait_spoken("the new hour", lambda s: s == "The time is 11:20.")
        self.tap_beside(minute_up["x"][0], arrow_y, -gap * scale / 3)
        self.assertCanvasIs(shots["minute"], "the tap nearer the minute's arrow")
        self.wait_spoken("the new minute", lambda s: s == "The time is 11:21.")
        # The page's own buttons are a fingertip's size.
        small = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('button'))"
            ".filter(b => b.getClientRects().length > 0)"
            ".map(b => [b.id || b.dataset.key, b.getBoundingClientRect()])"
            ".filter(([, r]) => r.width < 44 || r.height < 44).map(([name]) => name);")
        self.assertEqual(small, [], "buttons under 44 CSS px on a phone")
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(document.getElementById('stage')).touchAction;"),
            "manipulation")

    def test_the_pages_own_text_can_be_read(self):
        self.phone()  # the keys shown
        self.open(STOPPED + "&scale=x")
        self.wait_message("scale=x")
        ratios = self.driver.execute_script("""
            function rgb(text) { return text.match(/[\\d.]+/g).map(Number); }
            function luminance([r, g, b]) {
              const c = [r, g, b].map(v => v / 255)
                  .map(v => v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
              return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
            }
            function background(e) {
              for (; e; e = e.parentElement) {
                const c = rgb(getComputedStyle(e).backgroundColor);
                if (c.length < 4 || c[3] > 0) return c.slice(0, 3);
              }
              return [255, 255, 255];
            }
            const own = document.querySelectorAll(
                'h1, button, #keys b, #keys span, #terminal .hint, #terminal .message, #note');
            return Array.from(own).filter(e => e.textContent.trim()).map(e => {
              const a = luminance(rgb(getComputedStyle(e).color)), b = luminance(background(e));
              return [e.tagName + '.' + e.className + ' ' + e.textContent.trim().slice(0, 20),
                      (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];
            });""")
        self.assertTrue(any(name.startswith("SPAN.message") for name, _ in ratios), ratios)
        self.assertEqual([(name, ratio) for name, ratio in ratios if not ratio >= 4.5], [],
                         "text under 4.5:1")

    # Failures said on the page ---------------------------------------------

    def test_each_file_served_badly_is_named_with_the_servers_answer(self):
        for missing in ("tamo.js", "tamo.wasm", "tamo.gsl"):
            with self.subTest(missing), \
                    page_copy(lambda f: os.remove(os.path.join(f, missing))) as folder, \
                    serving(folder) as address:
                self.driver.get(address + STOPPED)
                self.assertEqual(self.wait_message(re.escape(missing)),
                                 f"tamo: {missing} could not be fetched: HTTP 404 File not found")
                self.assertNotIn("Loading...", self.driver.find_element("id", "terminal").text)
                if missing == "tamo.gsl":
                    # The program runs on and says what the PC would.
                    self.wait_for("the program's own word",
                                  lambda s: s.get("settled") and s.get("keyWait"))
                    self.assertIn("tamo.gsl absent", self.panel())
        self.driver.get("file://" + os.path.join(page.ARGS.web_dir, "index.html"))
        self.assertIn("serve this folder, e.g. make run-web", self.wait_message("file"))

    def test_a_refused_parameter_is_said_on_its_own_line_and_never_repeated(self):
        cases = [("clock=fixed:tomorrow", "tomorrow"), ("clock=stopped:2024-13-01T00:00:00",
                                                       "2024-13-01"),
                 ("adapter=cga", "cga"), ("scale=0", "0"), ("scale=9", "9"),
                 ("scale=1.5", "1.5"), ("scale=two", "two")]
        self.window(1280, 720)
        for query, value in cases:
            with self.subTest(query):
                self.driver.get(self.base + "?" + query)
                said = self.wait_message(re.escape(query))
                self.assertTrue(said.startswith(f"tamo: {query}: expected "), said)
                placed = self.driver.execute_script("""
                    const t = document.getElementById('terminal').getBoundingClientRect();
                    const m = Array.from(document.querySelectorAll('#terminal .message'))
                        .find(e => e.textContent.includes(arguments[0]));
                    const before = m.previousSibling;
                    const b = before && before.getBoundingClientRect ?
                        before.getBoundingClientRect() : null;
                    const r = m.getBoundingClientRect();
                    return {right: r.right, panelRight: t.right,
                            below: b === null || r.top >= b.bottom - 0.5};""", query)
                self.assertTrue(placed["below"], f"{query}: its own line: {placed}")
                self.assertLessEqual(placed["right"], placed["panelRight"], placed)
                note = self.driver.find_element("id", "note").text
                self.assertNotIn(value, note)
                if query.startswith("scale"):
                    # The program runs all the same, on a screen that fits.
                    self.wait_settled()
                    self.assertLessEqual(self.fit()["bottom"], 720)
                else:
                    self.assertEqual(self.wait_ended()["exitCode"], 2)


    def test_a_browser_that_refuses_the_storage_is_said_once(self):
        self.open("")
        self.driver.execute_script(
            "Storage.prototype.setItem = () => { throw new DOMException('full', "
            "'QuotaExceededError'); };")
        for key in ("PgDn", "Up", "Enter"):  # the hour, then the date written on leaving
            self.key(key)
            if key != "Enter":
                self.wait_settled()
        self.wait_ended()
        refusals = [m for m in self.message_lines() if "does not keep the clock" in m]
        self.assertEqual(len(refusals), 1, self.message_lines())

    def test_a_stored_clock_it_cannot_read_is_said_whatever_its_length(self):
        # (what, the text made in the page: JavaScript of n)
        cases = [("garbage", "'offset-micros twelve'", 0),
                 ("one byte longer than the longest", "'offset-micros ' + '1'.repeat(n)", 27),
                 ("1 MiB", "'offset-micros ' + '9'.repeat(n)", 1 << 20),
                 ("4 MiB", "'x'.repeat(n)", 4 << 20),
                 ("a zero byte after a whole clock", "'offset-micros 3600000000\\n\\0' + 'x'", 0)]
        for what, text, n in cases:
            with self.subTest(what):
                self.open(STOPPED)  # a clock that reads nothing stored
                try:
                    self.driver.execute_script(
                        f"const n = arguments[0]; localStorage.setItem('tamo.clock', {text});", n)
                    stored = self.driver.execute_script(
                        "return localStorage.getItem('tamo.clock').length;")
                    self.assertGreaterEqual(stored, n, "the browser kept it whole")
                    self.open("")
                    self.wait_message("the clock kept by this browser could not be read")
                    said = [m for m in self.message_lines() if "could not be read" in m]
                    self.assertEqual(len(said), 1, self.message_lines())
                    self.assertIn("it starts at the computer's time", said[0])
                finally:
                    self.driver.execute_script("localStorage.removeItem('tamo.clock');")

    # No network once loaded -------------------------------------------------

    def test_after_one_visit_the_page_starts_with_its_server_gone(self):
        shots, _ = page.headless_run(["screenshot start.png"])
        with page_copy() as folder:
            with serving(folder) as address:
                self.driver.get(address + STOPPED)
                self.wait_for("its files kept", lambda s: s.get("kept") and s.get("settled"))
                manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
                self.assertEqual(manifest.get("errors"), [])
                self.assertIn('"standalone"', manifest["data"])
                # Icons up to 512, one maskable: opaque to its corners, as a launcher
                # crops it to any shape.
                icons = {(i["sizes"], i.get("purpose", "any")): i["src"]
                         for i in json.loads(manifest["data"])["icons"]}
                self.assertIn(("512x512", "any"), icons)
                with open(os.path.join(folder, icons[("512x512", "maskable")]), "rb") as f:
                    width, height, rgba = page.decode_png(f.read(), alpha=True)
                self.assertEqual((width, height), (512, 512))
                self.assertEqual(set(rgba[3::4]), {255}, "the maskable icon is opaque")
                self.assertEqual(self.driver.execute_cdp_cmd(
                    "Page.getInstallabilityErrors", {})["installabilityErrors"], [],
                    "the page can be installed as an app")
            # The server is gone: the page, the program and its library start all the same.
            self.driver.get(address + STOPPED)
            self.wait_settled()
            self.assertCanvasIs(shots["start"], "started with the server gone")
            self.assertEqual(self.message_lines(), [])
            self.key("Esc")
            self.wait_ended()
            self.assertIn("03-15-2024", self.panel())


    def build_state(self):
        return self.driver.execute_script(
            "return {build: window.tamoPage.build, kept: window.tamoPage.keptBuild, "
            "title: document.title, old: window.oldBuild === true};")

    def test_a_new_build_reaches_a_visitor_whose_cache_holds_old_files(self):
        with page_copy(older_build) as old, page_copy() as folder:
            port = free_port()
            # The old build, served as a plain server does (Last-Modified, no Cache-Control),
            # its files 100 days old: a browser may keep them for days without asking.
            age(old, 100)
            with serving(old, port) as address:
                self.driver.get(address + STOPPED)
                self.wait_for("the old build kept", lambda s: s.get("settled") and
                              s.get("keptBuild") is not None and s["keptBuild"] == s["build"])
                before = self.build_state()
                self.assertTrue(before["old"] and before["title"] == "TAMO (old)", before)
            # The new build on the same server, its files older than a day too.
            age(folder, 99)
            LoggingHandler.log = []
            with serving(folder, port, LoggingHandler) as address:
                self.driver.get(address + STOPPED)
                self.wait_settled()
                now = self.build_state()
                self.assertNotEqual(now["build"], before["build"], now)
                self.assertFalse(now["old"] or now["title"] != "TAMO", now)
                # Each of the four files came anew from the server.
                for name in ("index.html", "tamo.js", "tamo.wasm", "tamo.gsl"):
                    self.assertIn((name, 200), LoggingHandler.log, name)
                self.wait_for("the new build kept",
                              lambda s: s.get("keptBuild") == now["build"])
            # And it is the new build that starts with the server gone.
            self.driver.get(address + STOPPED)
            self.wait_settled()
            gone = self.build_state()
            self.assertEqual((gone["build"], gone["old"]), (now["build"], False), gone)
            self.assertEqual(self.message_lines(), [])

    def test_a_silent_server_has_the_kept_copy_start(self):
        shots, _ = page.headless_run(["screenshot start.png"])
        with page_copy() as folder:
            port = free_port()
            with serving(folder, port) as address:
                self.driver.get(address + STOPPED)
                self.wait_for("its files kept", lambda s: s.get("kept") and s.get("settled"))
            with silent_server(port) as accepted:
                self.driver.get(address + STOPPED)
                self.wait_settled()
                self.assertGreater(len(accepted), 0, "the server was asked")
                self.assertCanvasIs(shots["start"], "started from the kept copy")
                self.assertEqual(self.message_lines(), [])

    def test_start_again_retries_a_failed_load(self):
        shots, _ = page.headless_run(["screenshot start.png"])
        for missing in ("tamo.js", "tamo.wasm", "tamo.gsl"):
            with self.subTest(missing), page_copy() as folder, serving(folder) as address:
                os.rename(os.path.join(folder, missing), os.path.join(folder, "away"))
                self.driver.get(address + STOPPED)
                if missing == "tamo.gsl":
                    # The program runs without its library; once it has ended, Start
                    # again asks for the library once more.
                    self.wait_for("the program's own word",
                                  lambda s: s.get("settled") and s.get("keyWait"))
                    self.key("Space")
                    self.wait_ended()
                else:
                    self.wait_for("the failed load", lambda s: s.get("phase") == "failed")
                self.assertIn("could not be fetched: HTTP 404", self.wait_message(missing))
                os.rename(os.path.join(folder, "away"), os.path.join(folder, missing))
                self.driver.find_element("id", "restart").click()
                self.wait_settled()
                self.assertCanvasIs(shots["start"], f"{missing} there at the second try")
                self.assertEqual(self.message_lines(), [])

    def test_the_loading_says_the_bytes_of_the_total(self):
        release = threading.Event()

        class HalfHandler(page.QuietHandler):
            """tamo.wasm in two halves, the second once the test has seen the first."""
            def copyfile(self, source, output):
                if not self.path.startswith("/tamo.wasm"):
                    return super().copyfile(source, output)
                data = source.read()
                output.write(data[:len(data) // 2])
                output.flush()
                release.wait(page.WAIT_SECONDS)
                output.write(data[len(data) // 2:])

        with page_copy() as folder, serving(folder, 0, HalfHandler) as address:
            self.driver.get(address + STOPPED)
            total = sum(os.path.getsize(os.path.join(folder, name))
                        for name in ("tamo.js", "tamo.wasm", "tamo.gsl"))
            try:
                line = self.wait_loading(lambda text, bar: bar and 0 < bar[0] < bar[1])
            finally:
                release.set()
            text, (value, maximum) = line
            self.assertEqual(maximum, total)
            self.assertRegex(text, r"^Loading: [\d,]+ of " + re.escape(f"{round(total / 1024):,}") +
                             " kB$")
            self.wait_settled()
            self.assertNotIn("Loading", self.driver.find_element("id", "terminal").text)

    def wait_loading(self, condition):
        """The loading line's text and its bar's (value, max), once `condition` holds."""
        from selenium.webdriver.support.ui import WebDriverWait
        read = """const line = document.querySelector('#terminal .loading');
                  if (!line) return null;
                  const bar = line.querySelector('progress');
                  return [line.firstChild.textContent, bar ? [bar.value, bar.max] : null];"""
        try:
            return WebDriverWait(self.driver, page.WAIT_SECONDS, poll_frequency=0.02).until(
                lambda d: (lambda got: got if got and condition(*got) else None)(
                    d.execute_script(read)))
        except Exception:
            self.fail(f"the loading never said so: {self.driver.execute_script(read)}")

    # Esc in fullscreen ------------------------------------------------------

    def test_esc_in_fullscreen_only_leaves_fullscreen(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        shots, _ = page.headless_run(["screenshot start.png"])
        self.open(STOPPED)
        self.driver.find_element("id", "fullscreen").click()
        self.wait_layout("fullscreen", lambda l: l["fullscreen"] == "stage")
        received = self.received()
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_layout("the window again", lambda l: l["fullscreen"] is None)
        self.wait_settled()
        self.assertEqual(self.received(), received, "the program was not given that Esc")
        self.assertEqual(self.page_state()["phase"], "running")
        self.assertCanvasIs(shots["start"], "after leaving fullscreen")
        # Out of fullscreen, Esc is the program's: it leaves.
        self.key("Esc")
        self.wait_ended()
        self.assertIn("03-15-2024", self.panel())


def load_tests(loader, tests, pattern):
    """This file's own cases: those of web_page_test.py run there."""
    return unittest.TestSuite(VisitorTest(name) for name in sorted(vars(VisitorTest))
                              if name.startswith("test"))


if __name__ == "__main__":
    sys.exit(page.main())
