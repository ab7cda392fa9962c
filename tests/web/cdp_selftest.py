"""Checks the headless-Chromium driver (cdp.py) against a small page of its own.

Exits 77 (CTest: skipped) when Chromium is missing, 1 instead in CI (CI=true).
"""

import os
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>driver check</title></head>
<body style="margin:0">
<input type="file" id="choose">
<p id="chosen"></p>
<div id="zone" style="width:200px;height:80px;background:#ddd">drop here</div>
<p id="dropped"></p>
<button id="save">save</button>
<button id="fail">fail</button>
<div id="tall" style="height:1500px"></div>
<script>
// What the page saw of a file: its name, length and the sum of its bytes.
async function describe(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return file.name + " " + bytes.length + " " + bytes.reduce((a, b) => a + b, 0);
}
document.getElementById("choose").addEventListener("change", async event => {
  document.getElementById("chosen").textContent = await describe(event.target.files[0]);
});
const zone = document.getElementById("zone");
zone.addEventListener("dragover", event => event.preventDefault());
zone.addEventListener("drop", async event => {
  event.preventDefault();
  const files = event.dataTransfer.files;
  document.getElementById("dropped").textContent =
    files.length + " " + (await Promise.all([...files].map(describe))).join(", ");
});
document.getElementById("save").addEventListener("click", () => {
  const bytes = new Uint8Array(300).map((_, i) => (i * 7) & 255);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
  link.download = "sound.h";
  link.click();
});
document.getElementById("fail").addEventListener("click", () => {
  setTimeout(() => { throw new Error("thrown later"); });
});
console.error("loud", 42);
</script>
</body></html>
"""


def png_size(path):
    with open(path, "rb") as png:
        head = png.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def live_processes_in_group(group):
    """The processes of a process group not yet dead (a zombie whose parent is gone
    may stay when PID 1 does not reap)."""
    live = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[2]) == group and fields[0] != "Z":  # state, ppid, pgrp
            live.append(int(entry))
    return live


class DriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="wavtoh-web-")
        cls.site = os.path.join(cls.folder.name, "site")
        os.mkdir(cls.site)
        with open(os.path.join(cls.site, "index.html"), "w", encoding="utf-8") as out:
            out.write(PAGE)
        with open(os.path.join(cls.site, "module.wasm"), "wb") as out:
            out.write(b"\0asm\1\0\0\0")
        cls.server = cdp.StaticServer(cls.site).__enter__()
        cls.browser = cdp.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)
        cls.folder.cleanup()

    def setUp(self):
        self.page = self.browser.new_page()
        self.page.navigate(self.server.url + "/index.html")

    def write(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def test_chosen_and_dropped_files_reach_the_page(self):
        one = bytes(range(256)) * 5 + b"\xff"
        two = b"RIFF" + b"\0" * 40
        first, second = self.write("one.wav", one), self.write("two.wav", two)
        self.page.set_files("#choose", [first])
        self.assertEqual(self.page.wait_until("document.getElementById('chosen').textContent", 5),
                         f"one.wav {len(one)} {sum(one)}")
        self.page.drop_files("#zone", [first, second])
        self.assertEqual(self.page.wait_until("document.getElementById('dropped').textContent", 5),
                         f"2 one.wav {len(one)} {sum(one)}, two.wav {len(two)} {sum(two)}")

    def test_missing_element_is_named(self):
        for act in (lambda: self.page.set_files("#nothing", [__file__]),
                    lambda: self.page.drop_files("#nothing", [__file__])):
            with self.assertRaisesRegex(cdp.CdpError, "#nothing"):
                act()

    def test_download_arrives_with_its_bytes_and_name(self):
        downloads = os.path.join(self.folder.name, "downloads")
        self.browser.allow_downloads(downloads)
        since = self.browser.mark()
        self.page.evaluate("document.getElementById('save').click()")
        download = self.browser.wait_download(timeout=10, since=since)
        self.assertEqual(download.suggested_filename, "sound.h")
        self.assertEqual(os.path.dirname(download.path), downloads)
        with open(download.path, "rb") as saved:
            self.assertEqual(saved.read(), bytes((i * 7) % 256 for i in range(300)))

    def test_console_errors_and_uncaught_exceptions_are_collected(self):
        self.assertEqual(self.page.console, [cdp.ConsoleMessage("error", "loud 42")])
        self.page.evaluate("document.getElementById('fail').click()")
        self.page.wait_until("new Promise(done => setTimeout(() => done(true), 0))", 5)
        self.assertEqual(len(self.page.exceptions), 1)
        self.assertIn("thrown later", self.page.exceptions[0])
        with self.assertRaisesRegex(AssertionError, "(?s)console.error: loud 42.*uncaught: .*thrown later"):
            self.page.assert_no_errors()

    def test_evaluate_and_wait_report_the_page_side(self):
        self.assertEqual(self.page.evaluate("Promise.resolve([1, 'a'])"), [1, "a"])
        for expression, text in (("(() => { throw new Error('no luck') })()", "Error: no luck"),
                                 ("Promise.reject(new TypeError('refused'))", "TypeError: refused"),
                                 ("undefinedName + 1", "undefinedName is not defined")):
            with self.assertRaisesRegex(cdp.JsError, text):
                self.page.evaluate(expression)
        with self.assertRaisesRegex(cdp.CdpError, r"window\.never === 1 \(last value: False\)"):
            self.page.wait_until("window.never === 1", timeout=0.3)

    def test_screenshots_have_the_size_asked(self):
        self.page.set_viewport(640, 360)
        cases = (({}, (640, 360)),
                 ({"full_page": True},
                  (640, 1500 + self.page.evaluate("document.getElementById('tall').offsetTop"))),
                 ({"clip": {"x": 10, "y": 20, "width": 100, "height": 50}}, (100, 50)))
        for options, size in cases:
            with self.subTest(options=options):
                path = self.page.screenshot(os.path.join(self.folder.name, "shot.png"), **options)
                self.assertEqual(png_size(path), size)

    def test_server_gives_wasm_its_type(self):
        self.assertEqual(self.page.evaluate(
            "fetch('module.wasm').then(r => r.headers.get('content-type'))"), "application/wasm")

    def test_close_ends_chromium_and_removes_its_profile(self):
        with cdp.Browser() as browser:
            pid, profile = browser.process.pid, browser.profile
            self.assertTrue(os.path.isdir(profile))
        self.assertFalse(os.path.exists(profile))
        self.assertEqual(live_processes_in_group(pid), [])

    def test_chromium_that_fails_to_start_is_reported_with_its_stderr(self):
        fake = self.write("fake-chromium", b"#!/bin/sh\necho 'cannot open display' >&2\nexit 1\n")
        os.chmod(fake, 0o755)
        browser = cdp.Browser(chromium=fake, timeout=10)
        with self.assertRaisesRegex(cdp.CdpError, "(?s)closed its pipe.*cannot open display"):
            browser.launch()
        self.assertEqual(browser.profile, "")


if __name__ == "__main__":
    if not os.access(cdp.CHROMIUM, os.X_OK):
        print(f"SKIP: no Chromium at {cdp.CHROMIUM} (apt-get install chromium)")
        sys.exit(1 if os.environ.get("CI") else 77)
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
