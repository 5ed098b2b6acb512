#!/usr/bin/python3
"""The explorer page in a real browser: headless Chromium driven by Selenium.

Usage: browser_test.py TRUV SOURCE_DIR [SCREENSHOT_DIR]

At a desk's window (1366 x 768) and a phone's (390 x 844, touch): the figures
shown are the program's report fields, the main ones above the fold; a bad
value marks the figures stale until it is mended; a deck that cannot be read
keeps its error on screen; two designs compare with the right differences; a
case with changed constants saves and reopens to the same figures; sweeps
draw the program's table; nothing overflows the phone's width and a tap runs
a sweep; axe-core finds no serious or critical violation in the main states.

axe-core is read from TRUV_AXE (its axe.min.js, installed from npm by the
test setup).  Exits with 77 (skipped) when Chromium, its driver or Selenium
is missing, unless TRUV_REQUIRE_BROWSER is set (as in continuous
integration), where that is a failure, as is a missing axe-core.
"""

import glob
import json
import os
import re
import shutil
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serving import Program, Server  # noqa: E402

TRUV, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
PROGRAM = Program(TRUV)
REFERENCE_PATH = os.path.join(SOURCE, "examples", "reference.deck")
with open(REFERENCE_PATH) as f:
    REFERENCE = f.read()
TITLE = "REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60"
SAFE_TITLE = "REFERENCE-BOX-CULVERT-B-5.0-H-3.0-L-10.0-SKEW-60"
AXE = os.environ.get("TRUV_AXE", "")
REQUIRED = bool(os.environ.get("TRUV_REQUIRE_BROWSER"))


def missing_tools():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed"
    for tool, package in [("chromium", "chromium"), ("chromedriver", "chromium-driver")]:
        if shutil.which(tool) is None:
            return "%s is not installed (Debian: %s)" % (tool, package)
    return None


def deck_with(**values):
    numbers = {"B": "5", "H": "3", "L": "10", "T1": "0.5", "T2": "0.5", "T3": "0.5", "D": "3",
               "SITA": "60", "WSITA": "60", "BETA0": "1", "BETA": "1", "PL": "100", "PHL": "10",
               "NN": "1.5", "NNW": "1", "MN": "1.5", "LW": "4"}
    numbers.update(values)
    return "'%s'\n\n%s\n" % (TITLE, " ".join(numbers.values()))


def report_fields(report):
    """NAME -> the figure as the report prints it: each line of headings
    NAME(UNIT) and the line of figures under it."""
    lines = report.decode().replace("\r", "").split("\n")
    fields = {}
    for heading, values in zip(lines, lines[1:]):
        names = heading.split()
        figures = values.split()
        if names and all(re.fullmatch(r"[A-Z0-9.]+\(.+\)", n) for n in names) and len(figures) == len(names):
            for n, v in zip(names, figures):
                fields.setdefault(n.split("(")[0].replace(".", ""), v)
    # The pressure table: POINT, Y and the seven columns, one line per point.
    for i, line in enumerate(lines):
        if line.split()[:2] == ["POINT", "Y"]:
            columns = ["Y"] + [c + "PY" for c in line.split()[2:]]
            for row in lines[i + 2:i + 11]:
                point, *figures = row.split()
                for c, v in zip(columns, figures):
                    fields["%s(%d)" % (c, int(point) + 1)] = v
    return fields


def single(v):
    """A figure of the JSON document as the float it is."""
    return struct.unpack("f", struct.pack("f", v))[0]


class Browser(unittest.TestCase):
    WIDTH, HEIGHT, MOBILE = 1366, 768, False

    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        cls.server = Server(TRUV)
        cls.profile = tempfile.mkdtemp(prefix="truv-chromium-")
        cls.downloads = tempfile.mkdtemp(prefix="truv-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--user-data-dir=" + cls.profile,
                    "--window-size=%d,%d" % (cls.WIDTH, cls.HEIGHT)]:
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.set_script_timeout(30)
        # The viewport exactly, whatever the window's frame.
        cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": cls.WIDTH, "height": cls.HEIGHT, "deviceScaleFactor": 1, "mobile": cls.MOBILE})
        if cls.MOBILE:
            cls.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})
        cls.driver.get(cls.server.url)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        status, _ = cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)
        assert status == 0, status

    # ---- helpers ----

    def wait(self, condition, what, timeout=20):
        from selenium.common.exceptions import StaleElementReferenceException
        from selenium.webdriver.support.ui import WebDriverWait
        # The page redraws its tables as answers arrive: an element read
        # while it is replaced is simply read again on the next poll.
        WebDriverWait(self.driver, timeout, poll_frequency=0.05,
                      ignored_exceptions=[StaleElementReferenceException]).until(
            lambda d: condition(), message="waited in vain for " + what)

    def by_id(self, id_):
        return self.driver.find_element("id", id_)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cell(self, selector):
        return self.js("const c = document.querySelector(arguments[0]); return c ? c.textContent : null;", selector)

    def figure(self, group, key):
        return self.cell("#g-%s td[data-key='%s']" % (group, key))

    def drawing(self):
        return self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch(document.getElementById('drawing').src).then(r => r.text()).then(done);")

    def type_into(self, id_, text):
        from selenium.webdriver.common.keys import Keys
        field = self.by_id(id_)
        self.js("arguments[0].scrollIntoView({block: 'center'});", field)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)

    def click(self, id_):
        element = self.by_id(id_)
        self.js("arguments[0].scrollIntoView({block: 'center'});", element)
        element.click()

    def expect_program_figures(self, deck, sets=()):
        """The figures shown are the report's, as it prints them."""
        fields = report_fields(PROGRAM.report(deck, sets))
        self.assertIn("PD", fields)
        # Every key figure is waited for: an answer still on its way may
        # share PD with the figures shown.
        keys = ["PD", "PV", "RSH", "EQIVM", "PWAX", "PWAY", "PWBX", "PWBY", "MW", "DX", "DY", "DZ"]
        key_figures = lambda: [self.cell("#key-figures td[data-key='%s']" % key) for key in keys]
        try:
            self.wait(lambda: key_figures() == [fields[key] for key in keys] and
                      not self.by_id("stale").is_displayed(), "PD = " + fields["PD"])
        except Exception:
            self.assertEqual(list(zip(keys, key_figures())), [(key, fields[key]) for key in keys])
            raise
        shown = self.js("return [...document.querySelectorAll("
                        "'#main-results td[data-key], #more-results td[data-key], #pressure-table td[data-key]')]"
                        ".map(c => [c.dataset.key, c.textContent]);")
        checked = [(key, text) for key, text in shown if key in fields]
        self.assertGreater(len(checked), 50 + 9 * 8)
        self.assertEqual(checked, [(key, fields[key]) for key, _ in checked])
        # The full single-precision value on demand.
        doc = json.loads(PROGRAM.json(deck, sets))
        self.assertEqual(float(self.js("return document.querySelector(\"#key-figures td[data-key='PD']\")"
                                       ".dataset.value;")), doc["resultants"]["PD"]["value"])
        self.wait(lambda: self.drawing() == PROGRAM.svg(deck, sets).decode(), "the program's drawing")

    def axe_clean(self, state):
        if not AXE or not os.path.exists(AXE):
            if REQUIRED:
                self.fail("axe-core is not installed (TRUV_AXE=%r)" % AXE)
            self.skipTest("axe-core is not installed (npm install axe-core): " + state)
        if not self.js("return typeof axe !== 'undefined';"):
            with open(AXE) as f:
                self.js(f.read())
        result = self.driver.execute_async_script(
            "const done = arguments[0];"
            "axe.run(document, {resultTypes: ['violations']}).then(r => done(r.violations.map("
            "v => ({id: v.id, impact: v.impact, nodes: v.nodes.map(n => n.target.join(' ')).slice(0, 5)}))),"
            " e => done([{id: 'axe failed', impact: 'critical', nodes: [String(e)]}]));")
        serious = [v for v in result if v["impact"] in ("serious", "critical")]
        self.assertEqual(serious, [], "axe-core in the %s state" % state)

    def no_overflow(self):
        """The page as wide as the viewport, and every control inside it."""
        width = self.js("return window.innerWidth;")
        self.assertEqual(self.js("return document.documentElement.scrollWidth;"), width)
        outside = self.js(
            "return [...document.querySelectorAll('input:not([type=file]), select, button, .button, svg.chart, .viewer')]"
            ".filter(e => e.offsetParent !== null).map(e => [e.id || e.className, e.getBoundingClientRect()])"
            ".filter(([, r]) => r.left < 0 || r.right > window.innerWidth + 0.5).map(([n, r]) => n + ' ' + r.left + '..' + r.right);")
        self.assertEqual(outside, [])

    def downloaded(self, name):
        path = os.path.join(self.downloads, name)
        self.wait(lambda: os.path.exists(path), "the download " + name)
        with open(path, "rb") as f:
            return f.read()


class Desk(Browser):
    def test_1_opens_on_the_reference_deck(self):
        self.wait(lambda: self.by_id("f-D").get_attribute("value") == "3", "the reference deck")
        self.assertEqual(self.by_id("f-title").get_attribute("value"), TITLE)
        self.expect_program_figures(REFERENCE)
        # The report's own precision: NY is 3.0000 and HB11 5.1547, not 2.9999957.
        self.assertEqual(self.figure("geometry", "NY"), "3.0000")
        # A figure the report leaves out has no printed precision: the
        # document's value in full.
        doc = json.loads(PROGRAM.json(REFERENCE))
        for group, key in [("geometry", "LBS1"), ("geometry", "AP"), ("resultants", "PA1_SPRINGS")]:
            self.assertEqual(self.figure(group, key), str(doc[group][key]["value"]), key)
        # The form's words and units are the catalogue's, without a second
        # "input" where the group says it already.
        catalogue = {q["key"]: q for q in self.js(
            "return fetch('/api/quantities').then(r => r.json()).then(m => m.results);")}
        for name in ["B", "D", "SITA", "PHL", "NN"]:
            label = self.driver.find_element("css selector", "label[for='f-%s']" % name).text
            self.assertEqual(label, "%s %s (%s)" % (name, catalogue[name]["meaning"], catalogue[name]["unit"]))
            self.assertNotIn("(input)", label)
        self.assertEqual(self.driver.find_element("css selector", "label[for='f-SITA']").text,
                         "SITA skew angle of the culvert (deg)")
        # The main figures above the fold, beside the inputs.
        for key in ["PD", "PV", "RSH", "PWAX", "PWBY", "DZ"]:
            r = self.js("return document.querySelector(\"#key-figures td[data-key='%s']\").getBoundingClientRect();" % key)
            self.assertLessEqual(r["bottom"], self.HEIGHT, key)
        inputs = self.by_id("f-B").rect
        self.assertLess(inputs["x"] + inputs["width"], self.by_id("key-figures").rect["x"])
        # Aligned on the decimal point: every point of a column at one x.
        points = self.js("return [...document.querySelectorAll('#key-figures td[data-key] .f')]"
                         ".map(s => Math.round(s.getBoundingClientRect().left));")
        self.assertEqual(len(set(points)), 1, points)
        # Rounded as C's printf rounds the report's floats: an exact halfway
        # case goes to the even digit, which JavaScript's toFixed does not do.
        for value, decimals in [(0.03125, 4), (0.15625, 4), (-0.03125, 4), (2.5, 0), (3.5, 0),
                                (1.00005, 4), (170.99965, 4), (-4.5301666, 4), (0.0, 4)]:
            self.assertEqual(self.js("return fixed(arguments[0], arguments[1]);", value, decimals),
                             "%.*f" % (decimals, single(value)), value)
        # Every input has its label.
        for field in self.driver.find_elements("css selector", "input, select"):
            labels = self.driver.find_elements("css selector", "label[for='%s']" % field.get_attribute("id"))
            self.assertEqual(len(labels), 1, field.get_attribute("id"))
        self.axe_clean("loaded")
        if SCREENSHOT:
            self.js("window.scrollTo(0, 0);")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer.png"))

    def test_2_a_bad_value_marks_the_figures_stale(self):
        self.type_into("f-D", "4.5")
        self.expect_program_figures(deck_with(D="4.5"))
        self.type_into("f-D", "4,5")
        self.wait(lambda: self.by_id("stale").is_displayed(), "the stale mark")
        stale = self.by_id("stale").text
        self.assertIn("Not recalculated: D (earth cover over the top slab)", stale)
        self.assertIn("'4,5' is not a number", stale)
        self.assertNotIn("values.", stale)
        self.assertIn("stale", self.by_id("results").get_attribute("class"))
        self.assertEqual(self.by_id("f-D").get_attribute("aria-invalid"), "true")
        self.assertIn("D (earth cover over the top slab)", self.by_id("f-D-message").text)
        self.assertFalse(self.by_id("pin").is_enabled())
        self.axe_clean("error")
        # Still marked a while later: nothing recalculates the old values over it.
        time.sleep(0.5)
        self.assertTrue(self.by_id("stale").is_displayed())
        self.type_into("f-D", "4.5")
        self.expect_program_figures(deck_with(D="4.5"))
        self.assertNotIn("stale", self.by_id("results").get_attribute("class"))
        self.assertFalse(self.by_id("f-D-message").is_displayed())
        # The skew stop, as the program words it.
        self.type_into("f-SITA", "30")
        doc = json.loads(PROGRAM.json(deck_with(D="4.5", SITA="30")))
        self.wait(lambda: self.by_id("outcome").is_displayed() and "STOP 2222" in self.by_id("outcome").text,
                  "the skew stop")
        outcome = self.by_id("outcome").text
        self.assertIn("skew-check-stop (exit status 2)", outcome)
        self.assertIn(doc["stop"]["reason"], outcome)
        self.assertIn(doc["reason"], outcome)
        # A skew beyond the square crossing: figures, and the program's warning beside them.
        self.type_into("f-SITA", "120")
        doc = json.loads(PROGRAM.json(deck_with(D="4.5", SITA="120")))
        reason = doc["domain_warnings"][0]["reason"]
        self.assertTrue(reason.startswith("SITA = 120 deg is outside 0 < SITA <= 90"), reason)
        self.wait(lambda: reason in self.by_id("warnings").text, "the skew angle's warning")
        # PD does not depend on SITA: the warning going shows the new answer.
        self.type_into("f-SITA", "60")
        self.wait(lambda: "SITA = 120" not in self.by_id("warnings").text, "the warning to go")
        self.expect_program_figures(deck_with(D="4.5"))
        self.assertFalse(self.by_id("outcome").is_displayed())
        # A refused deck, with its own reason and not the skew stop's.
        self.type_into("f-D", "1E6")
        self.type_into("f-NNW", "0.5")
        doc = json.loads(PROGRAM.json(deck_with(D="1E6", NNW="0.5")))
        self.assertEqual(doc["status"], "refused")
        self.wait(lambda: self.by_id("outcome").is_displayed() and "refused" in self.by_id("outcome").text,
                  "the refusal")
        outcome = self.by_id("outcome").text
        self.assertIn("refused (exit status 5)", outcome)
        self.assertIn(doc["reason"], outcome)
        self.assertNotIn("STOP", outcome)
        self.assertEqual(self.cell("#key-figures td[data-key='PD']"), "—")
        # Figures that are not finite numbers: named by the reason, marked in the tables.
        self.type_into("f-NNW", "1")
        self.type_into("f-D", "3")
        self.type_into("f-BETA0", "0")
        doc = json.loads(PROGRAM.json(deck_with(BETA0="0")))
        self.wait(lambda: self.by_id("outcome").is_displayed() and "non-finite" in self.by_id("outcome").text,
                  "the non-finite figures")
        self.assertIn("non-finite (exit status 1): " + doc["reason"], self.by_id("outcome").text)
        self.assertEqual(self.figure("resultants", "PA1"), "undefined")
        self.type_into("f-BETA0", "1")
        self.expect_program_figures(REFERENCE)

    def test_3_a_deck_that_cannot_be_read_keeps_its_error(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "typo.deck")
            with open(bad, "w") as f:
                f.write(deck_with(SITA="6O"))
            self.by_id("deck-file").send_keys(bad)
            self.wait(lambda: self.by_id("deck-error").is_displayed(), "the deck's error")
            text = self.by_id("deck-error").text
            self.assertIn("typo.deck, line 3, column", text)
            self.assertIn("SITA (skew angle of the culvert)", text)
            self.assertIn("'6O' is not a number", text)
            # The form was not touched, so its figures stay current, and the
            # error stays on screen.
            time.sleep(0.6)
            self.assertTrue(self.by_id("deck-error").is_displayed())
            self.assertIn("typo.deck", self.by_id("deck-error").text)
            self.assertFalse(self.by_id("stale").is_displayed())
            # A deck that opens mends it.
            self.by_id("deck-file").send_keys(REFERENCE_PATH)
            self.wait(lambda: not self.by_id("deck-error").is_displayed(), "the error to go")
            self.expect_program_figures(REFERENCE)
            # A decimal comma opens, with the values left over said beside the figures
            # until another deck opens.
            comma = os.path.join(tmp, "comma.deck")
            with open(comma, "w") as f:
                f.write("'COMMA'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4\n")
            self.by_id("deck-file").send_keys(comma)
            said = "comma.deck:3:46: '4' after the last value (LW) is ignored"
            self.wait(lambda: said in self.by_id("warnings").text, "the values left over")
            # Its going shows the reference's answer (PD is the same for both).
            self.by_id("deck-file").send_keys(REFERENCE_PATH)
            self.wait(lambda: said not in self.by_id("warnings").text, "the warning to go")
            self.expect_program_figures(REFERENCE)

    def test_4_compare_two_designs(self):
        self.click("reset-deck")
        self.expect_program_figures(REFERENCE)
        self.click("pin")
        self.wait(lambda: self.by_id("pinned-figure").is_displayed(), "the pinned drawing")
        self.type_into("f-D", "4.5")
        self.expect_program_figures(deck_with(D="4.5"))
        pinned = json.loads(PROGRAM.json(REFERENCE))
        current = json.loads(PROGRAM.json(deck_with(D="4.5")))
        for group, key in [("resultants", "PD"), ("vertical_loads", "PV"), ("residual", "RSH"),
                           ("displacement", "DZ")]:
            p, c = single(pinned[group][key]["value"]), single(current[group][key]["value"])
            d = c - p
            self.wait(lambda: self.cell("#key-figures td[data-diff='%s']" % key) is not None, "the differences")
            self.assertEqual(self.cell("#key-figures td[data-diff='%s']" % key), ("+" if d > 0 else "") + "%.4f" % d, key)
            self.assertEqual(self.cell("#key-figures td[data-percent='%s']" % key),
                             ("+" if d > 0 else "") + "%.2f %%" % (d / abs(p) * 100), key)
        fields = report_fields(PROGRAM.report(REFERENCE))
        self.assertEqual(self.cell("#key-figures td[data-pinned='PD']"), fields["PD"])
        # Both drawings: the pinned one is the reference deck's.
        pinned_svg = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch(document.getElementById('pinned-drawing').src).then(r => r.text()).then(done);")
        self.assertEqual(pinned_svg, PROGRAM.svg(REFERENCE).decode())
        self.axe_clean("compare")
        if SCREENSHOT:
            self.js("window.scrollTo(0, 0);")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer-compare.png"))
        self.click("unpin")
        self.wait(lambda: not self.by_id("pinned-figure").is_displayed(), "the comparison to go")

    def test_5_a_case_with_changed_constants_saves_and_reopens(self):
        self.click("reset-deck")
        self.expect_program_figures(REFERENCE)
        self.type_into("c-PHAI", "35")
        self.expect_program_figures(REFERENCE, ["PHAI=35"])
        self.click("save-deck")
        self.wait(lambda: self.by_id("save-notice").is_displayed(), "the notice on the constants")
        self.assertIn("PHAI = 35", self.by_id("save-notice").text)
        # The deck as the program writes it, named after the title.
        deck = self.downloaded(SAFE_TITLE + ".deck").decode()
        self.assertEqual(PROGRAM.json(deck), PROGRAM.json(REFERENCE))
        self.click("save-notice-case")
        case = self.downloaded(SAFE_TITLE + ".case.json")
        self.assertEqual(json.loads(case)["constants"]["PHAI"], "35")
        # Back to the reference deck, with the built-in constants, then the case.
        self.click("reset-deck")
        self.wait(lambda: self.by_id("c-PHAI").get_attribute("value") == "30", "the built-in constants")
        self.expect_program_figures(REFERENCE)
        self.by_id("deck-file").send_keys(os.path.join(self.downloads, SAFE_TITLE + ".case.json"))
        self.wait(lambda: self.by_id("c-PHAI").get_attribute("value") == "35", "the case's constants")
        self.expect_program_figures(REFERENCE, ["PHAI=35"])
        self.type_into("c-PHAI", "30")
        self.expect_program_figures(REFERENCE)

    def test_6_the_drawing_zooms_and_downloads(self):
        width = lambda: self.js("return document.getElementById('drawing').getBoundingClientRect().width;")
        before = width()
        zoom = self.driver.find_element("css selector", "#drawing-figure button[data-zoom='in']")
        zoom.click()
        self.wait(lambda: width() > before * 1.4, "a larger drawing")
        self.driver.find_element("css selector", "#drawing-figure button[data-zoom='fit']").click()
        self.wait(lambda: abs(width() - before) < 1, "the drawing fitted again")
        self.driver.find_element("xpath", "//button[text()='Download SVG']").click()
        self.assertEqual(self.downloaded(SAFE_TITLE + ".svg"), PROGRAM.svg(REFERENCE))
        # The calculation book beside it, the program's for a deck named "explorer".
        self.driver.find_element("xpath", "//button[text()='Download PDF (calculation book)']").click()
        self.assertEqual(self.downloaded(SAFE_TITLE + ".pdf"), PROGRAM.pdf(REFERENCE, "explorer"))

    def test_7_sweep_charts(self):
        from selenium.webdriver.support.ui import Select
        self.click("reset-deck")
        self.expect_program_figures(REFERENCE)
        Select(self.by_id("sx-name")).select_by_value("D")
        Select(self.by_id("sy-name")).select_by_value("SITA")
        for id_, text in [("sx-from", "0"), ("sx-to", "6"), ("sx-step", "1.5"),
                          ("sy-from", "45"), ("sy-to", "90"), ("sy-step", "15")]:
            self.type_into(id_, text)
        # The picker: search, and only matching results remain (by name, and
        # by meaning: EQIVM is "RSH per metre ...").
        self.js("for (const b of document.querySelectorAll('#sweep-columns input')) b.checked = false;")
        self.type_into("column-search", "RSH")
        visible = self.js("return [...document.querySelectorAll('#sweep-columns label')]"
                          ".filter(l => !l.hidden).map(l => l.querySelector('input').value);")
        self.assertEqual(visible, ["RSH", "EQIVM"])
        self.click("col-RSH")
        self.type_into("column-search", "PD")
        self.click("col-PD")
        self.wait(lambda: "PD" in self.by_id("column-chosen").text, "the chosen columns")
        self.click("run-sweep")
        self.wait(lambda: len(self.driver.find_elements("css selector", "svg.chart")) == 2, "two charts")
        for chart in self.driver.find_elements("css selector", "svg.chart"):
            series = chart.find_elements("css selector", "g.series")
            self.assertEqual([s.get_attribute("data-series") for s in series], ["45", "60", "75", "90"])
            texts = [t.get_attribute("textContent") for t in chart.find_elements("css selector", "text")]
            unit = json.loads(PROGRAM.json(REFERENCE))["input"]["D"]["unit"]
            self.assertIn("D (%s)" % unit, texts)  # the axis title with its unit
            self.assertTrue(any(t.startswith("SITA = 45") for t in texts), texts)  # the legend
        # The table behind the charts is the program's, and the points say their values.
        csv = self.js("return state.csv;")
        self.assertEqual(csv, PROGRAM.sweep(REFERENCE, ["SITA=45:90:15", "D=0:6:1.5"], ["PD", "RSH"]).decode())
        titles = self.driver.find_elements("css selector", "svg.chart g.series circle title")
        self.assertIn("SITA=60, D=3: PD=170.99965", [t.get_attribute("textContent") for t in titles])
        # The curves keep clear of the axes.
        for chart in self.driver.find_elements("css selector", "svg.chart"):
            bottom = float(chart.find_element("css selector", "line.axisline").get_attribute("y1"))
            lowest = max(float(c.get_attribute("cy")) for c in chart.find_elements("css selector", "circle"))
            self.assertLess(lowest, bottom - 5)
        # By keyboard: a point with the focus says its value.
        point = self.driver.find_element("css selector", "svg.chart circle")
        self.js("arguments[0].focus();", point)
        self.assertIn("D = 0", self.by_id("sweep-readout").text)
        self.assertTrue(self.by_id("download-csv").is_enabled())
        self.axe_clean("sweep")
        if SCREENSHOT:
            self.js("document.getElementById('sweep').scrollIntoView();")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer-sweep.png"))
        # A changed deck marks the charts; a refused sweep clears them.
        self.type_into("f-D", "2")
        self.wait(lambda: "stale" in self.by_id("charts").get_attribute("class"), "the charts marked")
        self.type_into("sx-step", "0.0001")
        self.click("run-sweep")
        self.wait(lambda: self.by_id("sweep-status").text.startswith("Not run"), "the refusal")
        self.assertEqual(self.driver.find_elements("css selector", "svg.chart"), [])
        self.assertFalse(self.by_id("download-csv").is_enabled())
        self.type_into("f-D", "3")
        self.expect_program_figures(REFERENCE)


class Phone(Browser):
    WIDTH, HEIGHT, MOBILE = 390, 844, True

    def tap(self, element):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        self.js("arguments[0].scrollIntoView({block: 'center'});", element)
        actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
        actions.pointer_action.move_to(element).pointer_down().pointer_up()
        actions.perform()

    def test_1_fits_the_width(self):
        self.wait(lambda: self.by_id("f-D").get_attribute("value") == "3", "the reference deck")
        self.expect_program_figures(REFERENCE)
        self.no_overflow()
        # Every input within reach, and usable by touch.
        for id_ in ["f-B", "f-LW", "c-PHAI", "f-title"]:
            self.tap(self.by_id(id_))
            self.assertEqual(self.js("return document.activeElement.id;"), id_)
        self.assertGreaterEqual(self.by_id("f-B").rect["height"], 36)
        if SCREENSHOT:
            self.js("document.activeElement.blur(); window.scrollTo(0, 0);")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer-phone.png"))
            self.js("document.getElementById('results').scrollIntoView();")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer-phone-results.png"))
        self.axe_clean("loaded, phone")

    def test_2_a_tap_runs_a_sweep(self):
        self.tap(self.by_id("run-sweep"))
        self.wait(lambda: len(self.driver.find_elements("css selector", "svg.chart")) == 2, "two charts")
        self.no_overflow()
        # Zoomed by tapping, the drawing stays in its frame and the page keeps its width.
        self.tap(self.driver.find_element("css selector", "#drawing-figure button[data-zoom='in']"))
        self.no_overflow()


if __name__ == "__main__":
    reason = missing_tools()
    if reason:
        if REQUIRED:
            print("FAIL: the browser test cannot run: " + reason)
            sys.exit(1)
        print("SKIPPED: " + reason)
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
