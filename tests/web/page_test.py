"""The converter's page in headless Chromium, as a user works it.

    page_test.py SITE WAVTOH [SCREENSHOT]

Serves SITE (the built site) on loopback, drops a FLAC and an MP3 on the
page, changes options, downloads what it offers and compares each file with
what the native WAVTOH makes of the same files when given the command the
page shows; a file that is no sound must give a message and no download;
once loaded, the page must convert with the server gone. SCREENSHOT: where
to save a picture of the page at work.

Exits 77 (CTest: skipped) when Chromium is missing, 1 instead in CI (CI=true).
"""

import base64
import io
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SITE = WAVTOH = SCREENSHOT = None


def same_or_close(work, name, native, web):
    """tests/support/same_or_close.py on the two files: (agree, its verdict)."""
    folder = tempfile.mkdtemp(dir=work)
    paths = [os.path.join(folder, side, name) for side in ("native", "web")]
    for path, data in zip(paths, (native, web)):
        os.mkdir(os.path.dirname(path))
        with open(path, "wb") as file:
            file.write(data)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "same_or_close.py")
    run = subprocess.run([sys.executable, script] + paths, capture_output=True, text=True)
    return run.returncode == 0, run.stdout.strip()


def make_sounds(folder):
    """A stereo FLAC and an MP3 of another sound, made by sox and lame."""
    def run(*args):
        subprocess.run(args, cwd=folder, check=True, capture_output=True)
    run("sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "door.flac", "synth", "1.6",
        "pluck", "E5", "pluck", "C5", "delay", "0", "0.4", "fade", "0", "1.6", "0.5")
    run("sox", "-R", "-n", "-r", "48000", "-b", "16", "beep.wav", "synth", "0.7", "sine", "880",
        "sine", "1320", "remix", "-", "gain", "-6", "fade", "0.02", "0.7", "0.1")
    run("lame", "--quiet", "-b", "64", "beep.wav", "beep.mp3")
    run("sox", "-R", "-n", "-r", "16000", "-b", "16", "long.wav", "synth", "5", "sine", "500", "gain", "-6")
    run("sox", "-R", "-n", "-r", "16000", "-b", "16", "exact.wav", "synth", "4.096", "sine", "500", "gain", "-6")
    run("sox", "-n", "-r", "16000", "-b", "16", "silent.wav", "trim", "0", "1")
    run("sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "music.wav", "synth", "20", "pluck", "C4",
        "pluck", "G4", "sine", "300-900", "vol", "0.3")
    run("sox", "-R", "-n", "-r", "8000", "-b", "8", "square.wav", "synth", "0.5", "square", "500", "vol", "0.5")
    with open(os.path.join(folder, "notes.mp3"), "w", encoding="ascii") as text:
        text.write("A shopping list, not a sound.\n" * 30)
    with open(os.path.join(folder, "empty.wav"), "wb"):
        pass


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="wavtoh-page-")
        cls.sounds = os.path.join(cls.work, "sounds")
        os.mkdir(cls.sounds)
        make_sounds(cls.sounds)
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        cls.server = cdp.StaticServer(SITE).__enter__()
        cls.browser = cdp.Browser().__enter__()
        cls.browser.allow_downloads(cls.downloads)
        cls.page = cls.browser.new_page()
        cls.page.set_viewport(1100, 900)
        cls.page.navigate(cls.server.url + "/")
        cls.page.wait_until("document.body.dataset.state === 'idle'", timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)
        shutil.rmtree(cls.work, ignore_errors=True)

    # --- helpers ---------------------------------------------------------

    def path(self, name):
        return os.path.join(self.sounds, name)

    def run_count(self):
        return int(self.page.evaluate("Number(document.body.dataset.run || 0)"))

    def wait_for_run(self, before, state="done"):
        """Waits for a run after `before` to show, and checks its state."""
        self.page.wait_until(f"Number(document.body.dataset.run || 0) > {before} && "
                             "document.body.dataset.state !== 'working'", timeout=60)
        shown = self.page.evaluate("document.body.dataset.state")
        self.assertEqual(shown, state, self.messages())

    def change(self, *settings):
        """Sets controls as a user would, (id, value) after (id, value), without waiting."""
        self.page.evaluate(f"""(() => {{
            for (const [id, value] of {json.dumps(settings)}) {{
                const control = document.getElementById(id);
                if (control.type === 'checkbox') control.checked = Boolean(value);
                else control.value = String(value);
                control.dispatchEvent(new Event('change'));
            }}
        }})()""")

    def set_option(self, element_id, value):
        """Sets a control as a user would, and waits for the conversion it starts."""
        before = self.run_count()
        self.change((element_id, value))
        self.wait_for_run(before)

    def command(self):
        return self.page.evaluate("document.getElementById('command').textContent")

    def messages(self):
        return self.page.evaluate("document.getElementById('messages').textContent")

    def in_page(self, data):
        """A JavaScript expression for the bytes of data, as a Uint8Array."""
        return f"Uint8Array.from(atob({json.dumps(base64.b64encode(data).decode())}), c => c.charCodeAt(0))"

    def preview_in_page(self, data):
        """What the page reads from a preview's bytes: rate and samples as 0..255, or None."""
        return self.page.evaluate(f"""(() => {{
            const wave = window.wavtohWaveform.readPreview({self.in_page(data)});
            return wave && {{ rate: wave.rate, samples: Array.from(wave.samples, v => Math.round(v * 128 + 128)) }};
        }})()""")

    @staticmethod
    def fit_table(run):
        """The candidate rows the native program printed for --fit."""
        return [line for line in run.stdout.decode().splitlines() if line.strip().split(" ")[0].isdigit()]

    def links(self):
        return self.page.evaluate(
            "[...document.querySelectorAll('#results a.download')].map(a => a.dataset.name)")

    def download(self, name):
        since = self.browser.mark()
        selector = json.dumps(f'#results a.download[data-name="{name}"]')
        self.page.evaluate(f"document.querySelector({selector}).click()")
        got = self.browser.wait_download(since=since)
        self.assertEqual(got.suggested_filename, name)
        with open(got.path, "rb") as file:
            return file.read()

    def native(self, names):
        """What the native program makes, run as the page's command says."""
        words = shlex.split(self.command())
        self.assertEqual(words[0], "wavtoh")
        self.assertEqual(words[-len(names):], names)
        folder = tempfile.mkdtemp(dir=self.work)
        for name in names:
            shutil.copy(self.path(name), folder)
        run = subprocess.run([WAVTOH] + words[1:], cwd=folder, capture_output=True)
        made = {}
        for name in sorted(os.listdir(folder)):
            if name not in names:
                with open(os.path.join(folder, name), "rb") as file:
                    made[name] = file.read()
        return run, made

    def assert_same_as_native(self, names):
        run, made = self.native(names)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(sorted(self.links()), sorted(made))
        for name, expected in made.items():
            got = self.download(name)
            if got != expected:
                # Only as far as the two C libraries' floating point may part.
                agree, verdict = same_or_close(self.work, name, expected, got)
                self.assertTrue(agree, f"{name} differs from the native program's: {verdict}")
                print(f"  {name}: {verdict}", file=sys.stderr)
        return made

    # --- the user's path -------------------------------------------------

    def test_1_dropped_sounds_convert_as_on_the_command_line(self):
        before = self.run_count()
        self.page.drop_files("#drop-zone", [self.path("door.flac"), self.path("beep.mp3")])
        self.wait_for_run(before)
        made = self.assert_same_as_native(["door.flac", "beep.mp3"])
        self.assertEqual(sorted(made), ["wav_beep.h", "wav_beep.wav", "wav_door.h", "wav_door.wav"])
        # Each preview is heard and drawn beside its input.
        self.assertEqual(self.page.evaluate("document.querySelectorAll('#results audio').length"), 2)
        self.assertEqual(self.page.evaluate("document.querySelectorAll('figure.wave.preview').length"), 2)
        self.assertEqual(self.page.evaluate("document.querySelectorAll('figure.wave.input').length"), 2)
        self.assertTrue(self.page.evaluate("document.querySelector('details.report-box').open"))
        self.assertEqual(self.page.evaluate("document.getElementById('status').textContent"),
                         "Done. Download the headers and copy them next to your firmware.")
        self.page.assert_no_errors()

    def test_2_options_change_the_command_and_the_bytes(self):
        for element_id, value in [("codec", "adpcm"), ("rate", "11025"), ("style", "avr-gcc"),
                                  ("text", "utf-8"), ("gain", "-3"), ("fade", "20"), ("dither", "none")]:
            self.set_option(element_id, value)
        for words in ["--codec adpcm", "--rate 11025", "--style avr-gcc", "--text utf-8", "--gain -3",
                      "--fade 20", "--dither none"]:
            self.assertIn(words, self.command())
        self.assert_same_as_native(["door.flac", "beep.mp3"])
        # Normalize sets the gain itself: the gain box is greyed and left out.
        self.set_option("normalize", True)
        self.assertIn("--normalize", self.command())
        self.assertNotIn("--gain", self.command())
        self.assertTrue(self.page.evaluate("document.getElementById('gain').disabled"))
        self.assert_same_as_native(["door.flac", "beep.mp3"])
        # Back to the defaults, which the command leaves unsaid; an emptied box is a default too.
        for element_id, value in [("codec", "raw"), ("rate", "8000"), ("style", "flash"), ("text", "gbk"),
                                  ("normalize", False), ("gain", ""), ("fade", ""), ("dither", "tpdf"),
                                  ("rate", "")]:
            self.set_option(element_id, value)
        self.assertEqual(self.command(), "wavtoh --preview . door.flac beep.mp3")

    def test_2b_a_name_the_shell_would_misread_is_quoted(self):
        # A name that starts with a dash comes after --, and one with a space
        # or a quote is quoted, so the command shown runs as it stands.
        odd = "-door bell's.flac"
        shutil.copy(self.path("door.flac"), self.path(odd))
        before = self.run_count()
        self.page.set_files("#file-input", [self.path(odd)])
        self.wait_for_run(before)
        self.assertEqual(self.command(), "wavtoh --preview . -- '-door bell'\\''s.flac'")
        self.assert_same_as_native([odd])

    def test_3_fit_shows_its_table_and_chart(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("door.flac")])
        self.wait_for_run(before)
        self.set_option("fit", "10K")
        self.set_option("use-fit", True)
        self.assertFalse(self.page.evaluate("document.getElementById('fit-panel').hidden"),
                         self.page.evaluate("document.getElementById('results').textContent"))
        rows = self.page.evaluate("document.querySelectorAll('.fit-table tbody tr').length")
        chosen = self.page.evaluate("document.querySelectorAll('.fit-table tr.chosen').length")
        bars = self.page.evaluate("document.querySelectorAll('.fit-chart rect.bar').length")
        run, _ = self.native(["door.flac"])
        table = self.fit_table(run)
        self.assertEqual(rows, len(table))
        self.assertEqual(bars, len(table))
        self.assertEqual(chosen, 1)
        self.check_fit_table_and_chart(table)
        self.assertFalse(self.page.evaluate("document.querySelector('details.report-box').open"))
        self.assert_same_as_native(["door.flac"])
        if SCREENSHOT:
            self.page.screenshot(SCREENSHOT, full_page=True)
        # Each sound gets its own table and chart, named.
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("door.flac"), self.path("beep.mp3")])
        self.wait_for_run(before)
        self.assertEqual(self.page.evaluate("[...document.querySelectorAll('.fit-one h4')].map(h => h.textContent)"),
                         ["door.flac, in 10000 bytes", "beep.mp3, in 10000 bytes"])
        self.set_option("use-fit", False)

    def check_fit_table_and_chart(self, table):
        """The page's table and chart of the candidates say what the command printed."""
        native = []
        for line in table:
            words = line.split()
            native.append({"words": words[:4], "snr": None if words[3] == "-" else float(words[3]),
                           "fits": words[4] == "yes", "chosen": line.rstrip().endswith("<- chosen")})
        rows = self.page.evaluate("[...document.querySelectorAll('.fit-table tbody tr')]"
                                  ".map(tr => [tr.className, ...[...tr.cells].map(td => td.textContent)])")
        self.assertEqual(len(rows), len(native))
        for want, (kind, *got) in zip(native, rows):
            self.assertEqual(got[:4], want["words"])
            self.assertEqual(got[4], ("yes, chosen" if want["chosen"] else "yes") if want["fits"] else "no")
            self.assertEqual(kind, "chosen" if want["chosen"] else "" if want["fits"] else "too-big")
        # Each bar as long as its signal to noise, on one scale, up from the
        # 0 dB line or down from it; an exact sound's (inf) up to the top; what
        # does not fit a flat grey mark; the chosen bar marked.
        chart = self.page.evaluate("""(() => {
            const svg = document.querySelector('.fit-chart');
            const zero = [...svg.querySelectorAll('text.axis')].find(t => t.textContent === '0');
            const grid = [...svg.querySelectorAll('line.grid')].map(l => Number(l.getAttribute('y1')));
            return { zero: Number(zero.getAttribute('y')) - 4, top: Math.min(...grid), bottom: Math.max(...grid),
                     bars: [...svg.querySelectorAll('rect.bar')].map(r => ({
                         y: Number(r.getAttribute('y')), height: Number(r.getAttribute('height')),
                         cls: r.getAttribute('class').split(' '), title: r.querySelector('title').textContent })) };
        })()""")
        fitting = [row for row in native if row["fits"]]
        bars = chart["bars"]
        self.assertEqual(sum("too-big" in bar["cls"] for bar in bars), len(native) - len(fitting))
        tall = [bar for bar in bars if "too-big" not in bar["cls"]]
        self.assertEqual(len(tall), len(fitting))
        scales = []
        for bar in tall:
            rate, rest = bar["title"].split(" Hz ", 1)
            codec = rest.split(":")[0]
            row = next(r for r in fitting if r["words"][:2] == [rate, codec])
            self.assertIn(codec, bar["cls"])
            self.assertEqual("chosen" in bar["cls"], row["chosen"])
            self.assertGreaterEqual(bar["height"], 0)
            self.assertGreaterEqual(bar["y"], chart["top"] - 1e-3)  # within the chart
            self.assertLessEqual(bar["y"] + bar["height"], chart["bottom"] + 1e-3)
            if row["snr"] == float("inf"):
                self.assertAlmostEqual(bar["y"], chart["top"], places=3)
            elif row["snr"] >= 0:
                self.assertAlmostEqual(bar["y"] + bar["height"], chart["zero"], places=3)
            else:
                self.assertAlmostEqual(bar["y"], chart["zero"], places=3)
            if abs(row["snr"]) != float("inf") and abs(row["snr"]) >= 1:
                scales.append(bar["height"] / abs(row["snr"]))
        if scales:
            self.assertLess(max(scales) - min(scales), 1e-3 * max(scales), scales)
        self.assertEqual(self.page.evaluate("document.querySelectorAll('.fit-chart .chosen-mark').length"), 1)

    def test_3b_fit_charts_below_0_db_and_of_an_exact_sound(self):
        # Silence measures far below 0 dB against the dither; an 8-bit square
        # wave kept at its own rate without dither or fade is exact (inf).
        for name, options in [("silent.wav", [("fit", "6K"), ("use-fit", True)]),
                              ("square.wav", [("fade", "0"), ("dither", "none")])]:
            before = self.run_count()
            self.page.set_files("#file-input", [self.path(name)])
            self.wait_for_run(before)
            for element_id, value in options:
                self.set_option(element_id, value)
            run, _ = self.native([name])
            table = self.fit_table(run)
            self.assertTrue(any(re.search(r" -\d" if name == "silent.wav" else r" inf ", line) for line in table),
                            table)
            self.check_fit_table_and_chart(table)
        for element_id, value in [("use-fit", False), ("fade", "5"), ("dither", "tpdf")]:
            self.set_option(element_id, value)

    def test_4_a_bank_of_both(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("door.flac"), self.path("beep.mp3")])
        self.wait_for_run(before)
        self.set_option("codec", "adpcm")
        # Fit ticked before does not apply to a bank, which takes rate and codec as set.
        self.set_option("use-fit", True)
        self.set_option("bank-name", "Chimes.h")
        self.set_option("mode", "bank")
        self.assertNotIn("--fit", self.command())
        self.assertIn("--codec adpcm", self.command())
        made = self.assert_same_as_native(["door.flac", "beep.mp3"])
        self.assertIn("Chimes.h", made)
        # Each preview is shown as its input's, whatever the bank name's case.
        self.assertEqual(sorted(self.page.evaluate("[...document.querySelectorAll('#results h3')].map(h => h.textContent)")),
                         ["beep.mp3: what the chip plays", "door.flac: what the chip plays"])
        # The flash the bank takes, as the command counts it.
        run, _ = self.native(["door.flac", "beep.mp3"])
        data = [line for line in run.stdout.decode().splitlines() if line.startswith("Chimes.h: ")]
        self.assertEqual(len(data), 1, run.stdout.decode())
        flash = data[0].rsplit(" bytes of data", 1)[0].rsplit(" ", 1)[1]
        self.assertIn(f"{flash} bytes of flash", self.page.evaluate(
            "document.querySelector('.header-output').textContent"))
        for element_id, value in [("mode", "single"), ("use-fit", False), ("codec", "raw"), ("bank-name", "sounds.h")]:
            self.set_option(element_id, value)

    def test_4b_what_would_be_lost_or_too_big_is_said_before(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("long.wav")])
        self.wait_for_run(before)
        # 5 s at 8000 Hz: 40000 bytes, more than an Uno's flash.
        note = self.page.evaluate("document.querySelector('.header-output').textContent")
        self.assertIn("40000 bytes of flash", note)
        self.assertIn("More than the 32 KB of flash an Arduino Uno has", note)
        # 4.096 s: 32768 bytes, all of an Uno's flash and not more.
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("exact.wav")])
        self.wait_for_run(before)
        note = self.page.evaluate("document.querySelector('.header-output').textContent")
        self.assertIn("32768 bytes of flash", note)
        self.assertNotIn("More than", note)
        # A bank's header goes beside the sounds: a folder in its name is refused
        # before anything runs, rather than a header written where no download finds it.
        for name in ["../x.h", "sub/x.h", "/tmp/x.h", "a\\x.h"]:
            self.page.evaluate("document.body.dataset.state = 'idle'; document.getElementById('messages').textContent = ''")
            self.change(("mode", "bank"), ("bank-name", name))
            self.page.wait_until("document.body.dataset.state === 'failed'")
            self.assertIn("without a folder", self.messages())
            self.assertEqual(self.links(), [])
        self.page.evaluate("document.getElementById('bank-name').value = 'sounds.h'")
        self.set_option("mode", "single")
        # What a number box cannot read is refused, not taken as the default.
        # (Typed as a user would: a script cannot put such text in a number box.)
        for element_id in ["rate", "gain", "fade"]:
            self.page.evaluate(f"""(() => {{
                document.body.dataset.state = 'idle';
                const box = document.getElementById({element_id!r});
                box.closest('details')?.setAttribute('open', '');
                box.value = '';
                box.focus();
            }})()""")
            self.page.send("Input.insertText", {"text": "1e"})  # an exponent not yet typed
            self.page.evaluate(f"document.getElementById({element_id!r}).dispatchEvent(new Event('change'))")
            self.page.wait_until("document.body.dataset.state === 'failed'")
            self.assertIn("is not a number", self.messages())
            self.assertEqual(self.links(), [])
            self.page.evaluate(f"document.getElementById({element_id!r}).value = ''")
        # Two sounds of one name: refused, and nothing of the last choice kept.
        self.page.set_files("#file-input", [self.path("beep.mp3"), self.path("beep.mp3")])
        self.page.wait_until("document.body.dataset.state === 'failed'")
        self.assertIn("Two sounds are named beep.mp3", self.messages())
        self.assertEqual(self.page.evaluate("document.querySelectorAll('#file-list li').length"), 0)
        self.assertEqual(self.links(), [])
        self.assertTrue(self.command().endswith(" door.mp3"), self.command())  # the example, no sound of before

    def test_4c_only_the_last_settings_are_converted(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("door.flac")])
        self.wait_for_run(before)
        before = self.run_count()
        # Changed faster than a conversion ends: the page shows the last.
        self.change(("codec", "adpcm"), ("rate", "16000"), ("style", "c"), ("rate", "11025"))
        self.wait_for_run(before)
        self.assertIn("--rate 11025 --codec adpcm --style c",
                      self.command())
        self.assert_same_as_native(["door.flac"])
        for element_id, value in [("codec", "raw"), ("rate", "8000"), ("style", "flash")]:
            self.set_option(element_id, value)

    def test_4c2_a_run_overtaken_is_stopped(self):
        # Fitting 20 s takes a while: a setting changed meanwhile stops that
        # run rather than leave it to finish beside the next.
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("music.wav")])
        self.wait_for_run(before)
        before = self.run_count()
        self.change(("fit", "200K"), ("use-fit", True))
        self.page.wait_until("document.body.dataset.state === 'working'")
        self.change(("style", "c"))
        self.wait_for_run(before)
        workers = [t for t in self.browser.send("Target.getTargets")["targetInfos"] if t["type"] == "worker"]
        self.assertEqual(len(workers), 1, workers)
        self.assertIn("--fit 200K --style c", self.command())
        self.assert_same_as_native(["music.wav"])
        for element_id, value in [("use-fit", False), ("style", "flash")]:
            self.set_option(element_id, value)

    def test_4d_the_waveforms_show_the_sound(self):
        # The preview as Python's wave module reads it.
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("beep.mp3")])
        self.wait_for_run(before)
        _, made = self.native(["beep.mp3"])
        with wave.open(io.BytesIO(made["wav_beep.wav"])) as preview:
            rate, samples = preview.getframerate(), list(preview.readframes(preview.getnframes()))
        self.assertEqual(self.preview_in_page(made["wav_beep.wav"]), {"rate": rate, "samples": samples})
        # Chunks of odd length are padded: a LIST of 3 bytes before the format.
        riff = lambda *chunks: b"RIFF" + struct.pack("<I", 4 + sum(map(len, chunks))) + b"WAVE" + b"".join(chunks)
        fmt8 = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 11025, 11025, 1, 8)
        data = b"data" + struct.pack("<I", 3) + bytes([0, 128, 255]) + b"\0"
        self.assertEqual(self.preview_in_page(riff(b"LIST" + struct.pack("<I", 3) + b"abc\0", fmt8, data)),
                         {"rate": 11025, "samples": [0, 128, 255]})
        # Anything but 8-bit mono PCM is not drawn as one.
        fmt16 = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 11025, 22050, 2, 16)
        fmt_stereo = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 11025, 22050, 2, 8)
        for bad in [riff(fmt16, data), riff(fmt_stereo, data), b"RIFX" + riff(fmt8, data)[4:], riff(data), b"RIFF"]:
            self.assertIsNone(self.preview_in_page(bad))
        # The input as the browser decodes it, its channels mixed: left at
        # half scale and right silent make a quarter.
        stereo = io.BytesIO()
        with wave.open(stereo, "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(44100)
            out.writeframes(struct.pack("<hh", 16384, 0) * 4410)
        mixed = self.page.evaluate(f"""(async () => {{
            const wave = await window.wavtohWaveform.decodeInput({self.in_page(stereo.getvalue())}.buffer);
            return {{ rate: wave.rate, length: wave.samples.length, middle: wave.samples[2205] }};
        }})()""")
        self.assertAlmostEqual(mixed.pop("middle"), 16384 / 32768 / 2, places=4)
        self.assertEqual(mixed, {"rate": 44100, "length": 4410})
        # Drawn: each pixel spans its samples, lowest to highest; time runs on
        # one scale, so a second drawn across two seconds fills half the width.
        colours = self.page.evaluate("""(() => {
            const samples = new Float32Array(1440);
            for (let i = 0; i < 720; i += 1) samples[i] = i % 2 ? -0.5 : 0.5;
            const at = (seconds, points) => {
                const canvas = window.wavtohWaveform.figure({ samples, rate: 1440 }, seconds, 'preview', 'x')
                    .querySelector('canvas');
                const scale = canvas.width / 720;
                const g = canvas.getContext('2d');
                return points.map(([x, y]) => {
                    const [r, gr, b] = g.getImageData(Math.floor(x * scale), Math.floor(y * scale), 1, 1).data;
                    return b > 200 && r < 80 ? 'wave' : 'ground';
                });
            };
            return [at(1, [[100, 30], [100, 66], [100, 10], [100, 86], [600, 48], [600, 30]]),
                    at(2, [[100, 30], [300, 30], [300, 48], [400, 48]])];
        })()""")
        self.assertEqual(colours, [["wave", "wave", "ground", "ground", "wave", "ground"],
                                   ["wave", "ground", "wave", "ground"]])

    def test_5_a_file_that_is_no_sound_gets_a_message_and_no_download(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("notes.mp3")])
        self.wait_for_run(before, state="failed")
        self.assertEqual(self.links(), [])
        message = self.messages()
        self.assertFalse(self.page.evaluate("document.getElementById('messages').hidden"))
        run, made = self.native(["notes.mp3"])
        self.assertEqual(made, {})
        self.assertEqual(run.returncode, 1)
        self.assertEqual(message, run.stderr.decode().rstrip("\n"))
        self.assertIn("notes.mp3", message)

    def test_5a_what_failed_is_said_and_the_rest_is_offered(self):
        before = self.run_count()
        self.page.set_files("#file-input", [self.path(name) for name in ["notes.mp3", "empty.wav", "beep.mp3"]])
        self.wait_for_run(before, state="failed")
        self.assertEqual(self.page.evaluate("document.getElementById('status').textContent"),
                         "Some sounds could not be converted: see below. The others are ready.")
        self.assertEqual(sorted(self.links()), ["wav_beep.h", "wav_beep.wav"])
        run, made = self.native(["notes.mp3", "empty.wav", "beep.mp3"])
        self.assertEqual(sorted(made), ["wav_beep.h", "wav_beep.wav"])
        self.assertEqual(run.returncode, 1)
        messages = self.page.evaluate("""(() => { const box = document.getElementById('messages');
            return { text: box.textContent, role: box.getAttribute('role'), shown: !box.hidden }; })()""")
        self.assertEqual(messages, {"text": run.stderr.decode().rstrip("\n"), "role": "alert", "shown": True})
        self.assertEqual(len(messages["text"].splitlines()), 2)

    def test_5b_opened_as_a_file_it_says_how_to_serve_it(self):
        page = self.browser.new_page()
        page.navigate("file://" + os.path.join(SITE, "index.html"))
        page.wait_until("document.body.dataset.state === 'failed'")
        message = page.evaluate("document.getElementById('messages').textContent")
        self.assertTrue(message.startswith("Open this page through a web server"), message)
        self.assertIn("python3 -m http.server", message)

    def test_6_works_offline_once_loaded(self):
        url = self.server.url + "/"
        self.page.evaluate("navigator.serviceWorker.ready.then(() => true)")
        self.page.navigate(url)  # now under the offline worker's control
        self.assertTrue(self.page.evaluate("navigator.serviceWorker.controller !== null"))
        self.server.__exit__(None, None, None)
        self.page.navigate(url)
        self.page.wait_until("document.body.dataset.state === 'idle'", timeout=60)
        before = self.run_count()
        self.page.set_files("#file-input", [self.path("beep.mp3")])
        self.wait_for_run(before)
        self.assertEqual(sorted(self.links()), ["wav_beep.h", "wav_beep.wav"])


def main():
    global SITE, WAVTOH, SCREENSHOT
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    SITE, WAVTOH = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    SCREENSHOT = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if not os.access(cdp.CHROMIUM, os.X_OK):
        print(f"{cdp.CHROMIUM} is missing (apt-get install chromium)", file=sys.stderr)
        return 1 if os.environ.get("CI") else 77
    for tool in ("sox", "lame"):
        if not shutil.which(tool):
            print(f"{tool} is missing", file=sys.stderr)
            return 1 if os.environ.get("CI") else 77
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PageTest)
    result = unittest.TextTestRunner(verbosity=2, failfast=False).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
