#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The page's clock over time, in a real browser: left alone, every second shows.

Serves the built page (build/web) on 127.0.0.1 and opens it in Debian's
chromium through chromedriver on a fixed clock. Once the program rests, a
sampler in the page reads the seconds field off the canvas five times a
second for forty seconds, each sample stamped with the page's steady clock
(a sample that comes late is taken at once, the next keeps to the period's
times). The samples go to seconds-judge, which reads them against the digits
of headless screenshots and judges them as the window's watches are judged
(tests/support/SecondsWatch.h): every second shown, none for longer than 1.4 s.

Exit status 77 (skipped), with the reason, when emscripten or chromium is not
installed or the page is not built, as web_page_test.py.
"""
import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

ARGS = None
# Longer with TAMO_WATCH_SECONDS, as the window's watches (a measurement by hand).
WATCH_SECONDS = int(os.environ.get("TAMO_WATCH_SECONDS") or 40)
PERIOD_MS = 200

# Samples the 16x16 pixels of the seconds field every PERIOD_MS for
# WATCH_SECONDS into window.tamoWatch: "BEFORE AFTER HEX" lines, the times in
# microseconds of performance.now().
SAMPLER = """
const [periodMs, seconds] = arguments;
const context = document.getElementById('screen').getContext('2d');
const hex = Array.from({length: 256}, (_, i) => i.toString(16).padStart(2, '0'));
const watch = window.tamoWatch = {lines: [], done: false};
const start = performance.now(), end = start + seconds * 1000;
let due = start;
function sample() {
  let now = performance.now();
  if (now > due + periodMs) due = now - (now - due) % periodMs;
  const data = context.getImageData(240, 80, 16, 16).data;
  let bytes = '';
  for (let i = 0; i < data.length; i += 4) bytes += hex[data[i]] + hex[data[i + 1]] + hex[data[i + 2]];
  const at = Math.round(now * 1000);
  watch.lines.push(at + ' ' + at + ' ' + bytes);
  due += periodMs;
  if (due > end) { watch.done = true; return; }
  setTimeout(sample, Math.max(0, due - performance.now()));
}
sample();
"""


class WebSecondsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(page.QuietHandler, directory=ARGS.web_dir)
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

    def wait_for(self, what, condition, seconds):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            WebDriverWait(self.driver, seconds, poll_frequency=0.1).until(
                lambda d: condition(d.execute_script("return window.tamoPage || null;") or {},
                                    d.execute_script("return window.tamoWatch || null;") or {}))
        except Exception:
            self.fail(f"the page never came to {what}: "
                      f"{self.driver.execute_script('return window.tamoPage || null;')}")

    def test_every_second_shows_on_the_canvas(self):
        self.driver.get(self.base + "?clock=fixed:1995-06-05T10:15:00")
        self.wait_for("rest", lambda s, _: s.get("phase") == "running" and s.get("settled"),
                      page.WAIT_SECONDS)
        self.driver.execute_script(SAMPLER, PERIOD_MS, WATCH_SECONDS)
        # The watch's own end, with the page's start-up time to spare.
        self.wait_for("the watch's end", lambda _, w: w.get("done"),
                      WATCH_SECONDS + page.WAIT_SECONDS)
        lines = self.driver.execute_script("return window.tamoWatch.lines;")
        with tempfile.TemporaryDirectory() as folder:
            samples = os.path.join(folder, "samples")
            with open(samples, "w") as f:
                f.write("\n".join(lines) + "\n")
            judged = subprocess.run([ARGS.judge, ARGS.web_dir, samples], capture_output=True,
                                    text=True, timeout=page.WAIT_SECONDS)
        print(judged.stdout, end="")
        self.assertEqual(judged.returncode, 0, judged.stdout + judged.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--web-dir", required=True)
    parser.add_argument("--judge", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--chromedriver",
                        default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    ARGS, rest = parser.parse_known_args()
    ARGS.web_dir = os.path.abspath(ARGS.web_dir)
    if not shutil.which("emcc"):
        print("skipped: emscripten is not installed")
        return page.SKIP
    if not os.access(ARGS.chromium, os.X_OK) or not os.access(ARGS.chromedriver, os.X_OK):
        print("skipped: chromium or chromium-driver is not installed")
        return page.SKIP
    missing = [f for f in ("index.html", "tamo.js", "tamo.wasm", "tamo.gsl")
               if not os.path.exists(os.path.join(ARGS.web_dir, f))]
    if missing:
        print(f"skipped: the page is not built ({ARGS.web_dir} lacks {', '.join(missing)}): "
              "`make web` builds it")
        return page.SKIP
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
