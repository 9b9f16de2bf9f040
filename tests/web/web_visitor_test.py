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
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

CLOCK = page.CLOCK
STOPPED = f"?clock=stopped:{CLOCK}"


@contextlib.contextmanager
def serving(folder):
    """The address of index.html served from `folder` on 127.0.0.1."""
    handler = functools.partial(page.QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()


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
