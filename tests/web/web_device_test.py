#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web page on the devices its visitors have, in Debian's chromium.

Device pixel ratios from 1 to 3 (DevTools' device metrics), small phones held
upright and on their side: the screen shown whole, at one device pixel or more
a pixel where the device has 640 across, and every device pixel of the frame
the canvas's pixel it covers (a screenshot against the canvas scaled by nearest
neighbour, 0 pixels apart). The browser and the server are those of
web_page_test.py, imported from beside this file.

Exit status 77 (skipped) only when emscripten or chromium is not installed.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

STOPPED = f"?clock=stopped:{page.CLOCK}"

# The screenshot (a PNG data URL) against the screen and cursor canvases scaled
# by nearest neighbour into the frame's device pixels (window.tamoPage.frame):
# how many device pixels differ, and the first of them.
COMPARE = """
const [shot, done] = arguments;
const frame = window.tamoPage.frame;
const picture = new Image();
picture.onload = () => {
  const taken = document.createElement('canvas');
  taken.width = picture.naturalWidth;
  taken.height = picture.naturalHeight;
  const context = taken.getContext('2d');
  context.drawImage(picture, 0, 0);
  const seen = context.getImageData(frame.x, frame.y, frame.width, frame.height).data;
  const screen = document.getElementById('screen'), cursor = document.getElementById('cursor');
  const pixels = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
  const arrow = cursor.getContext('2d').getImageData(0, 0, cursor.width, cursor.height).data;
  let differ = 0, first = null;
  for (let y = 0; y < frame.height; y++) {
    const sy = Math.floor((y + 0.5) * screen.height / frame.height);
    for (let x = 0; x < frame.width; x++) {
      const sx = Math.floor((x + 0.5) * screen.width / frame.width);
      const s = (sy * screen.width + sx) * 4, d = (y * frame.width + x) * 4;
      const from = arrow[s + 3] ? arrow : pixels;
      if (seen[d] !== from[s] || seen[d + 1] !== from[s + 1] || seen[d + 2] !== from[s + 2]) {
        if (!first) first = [x, y, Array.from(seen.slice(d, d + 3)), Array.from(from.slice(s, s + 3))];
        differ++;
      }
    }
  }
  done({differ, first, shot: [taken.width, taken.height]});
};
picture.onerror = () => done({error: 'the screenshot is no picture'});
picture.src = shot;
"""


class DeviceTest(page.WebPageTest):
    def tearDown(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def device(self, width, height, ratio, mobile):
        """A page of `width` x `height` CSS pixels at `ratio` device pixels each; a phone
        (`mobile`) is touch only."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": mobile, "maxTouchPoints": 5})

    def frame(self):
        """Where the frame is in device pixels (the page's own word and the layout's), and
        what of the page is where, in CSS pixels."""
        return self.driver.execute_script("""
            const r = document.getElementById('screen').getBoundingClientRect();
            const ratio = devicePixelRatio;
            const visible = (e) => { const b = e.getBoundingClientRect();
                                     return b.top >= 0 && b.bottom <= innerHeight + 0.5; };
            return {page: window.tamoPage.frame, devicePixels: window.tamoPage.devicePixels,
                    laidOut: [r.left * ratio, r.top * ratio, r.width * ratio, r.height * ratio],
                    css: [r.left, r.top, r.right, r.bottom], ratio: ratio,
                    view: [innerWidth, innerHeight],
                    pageSize: [document.documentElement.scrollWidth,
                               document.documentElement.scrollHeight],
                    keysButton: visible(document.getElementById('show-keys')),
                    terminal: visible(document.getElementById('terminal'))};""")

    def test_every_device_pixel_is_the_canvas_pixel_it_covers(self):
        cases = [("a laptop at 1", 1280, 720, 1, False), ("4K at 1.5", 2560, 1440, 1.5, False),
                 ("a phone at 2", 360, 640, 2, True), ("a phone at 2.625", 412, 915, 2.625, True),
                 ("a phone on its side at 3", 844, 390, 3, True)]
        for name, width, height, ratio, mobile in cases:
            with self.subTest(name):
                self.device(width, height, ratio, mobile)
                self.open(STOPPED)
                at = self.frame()
                frame = at["page"]
                for laid, wanted in zip(at["laidOut"], (frame["x"], frame["y"], frame["width"],
                                                        frame["height"])):
                    self.assertAlmostEqual(laid, wanted, delta=0.05, msg=at)
                self.assertEqual(frame["width"] * 3, frame["height"] * 4, at)
                shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
                found = self.driver.execute_async_script(
                    COMPARE, "data:image/png;base64," + shot["data"])
                self.assertEqual(found.get("shot"), [round(width * ratio), round(height * ratio)],
                                 found)
                self.assertEqual(found["differ"], 0, f"{name}: {found} at {frame}")

    def test_a_small_phone_shows_the_whole_screen_first(self):
        cases = [("360x640 at 2, upright", 360, 640, 2), ("360x560 at 2, upright", 360, 560, 2),
                 ("320x480 at 2, upright", 320, 480, 2), ("640x360 at 2, on its side", 640, 360, 2),
                 ("844x390 at 3, on its side", 844, 390, 3)]
        for name, width, height, ratio in cases:
            with self.subTest(name):
                self.device(width, height, ratio, True)
                self.open(STOPPED)
                at = self.frame()
                left, top, right, bottom = at["css"]
                self.assertTrue(left >= 0 and top >= 0 and right <= width + 0.01 and
                                bottom <= height + 0.01, f"the whole screen shows: {at}")
                self.assertLessEqual(at["pageSize"][1], height, f"the page does not scroll: {at}")
                self.assertGreaterEqual(at["page"]["width"], 640, f"a device pixel a pixel: {at}")
                if width < height:
                    self.assertAlmostEqual(right - left, width, delta=4 / ratio,
                                           msg=f"the screen spans the width: {at}")
                    self.assertTrue(at["keysButton"], f"the keys one tap away: {at}")
                else:
                    room = height * ratio / 480
                    scale = at["page"]["height"] / 480
                    self.assertAlmostEqual(scale, int(room) if room >= 2 else room,
                                           delta=4 / 640, msg=f"the screen takes the height: {at}")
                # The program ends: its exit line shows without scrolling.
                self.key("Esc")
                self.wait_ended()
                self.wait_for("the exit line in view", lambda s: self.frame()["terminal"])
                self.assertIn("03-15-2024", self.panel())


def load_tests(loader, tests, pattern):
    """This file's own cases: those of web_page_test.py run there."""
    return unittest.TestSuite(DeviceTest(name) for name in sorted(vars(DeviceTest))
                              if name.startswith("test"))


if __name__ == "__main__":
    sys.exit(page.main())
