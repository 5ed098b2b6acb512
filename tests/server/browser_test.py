#!/usr/bin/python3
"""The explorer page in a real browser: headless Chromium driven by Selenium.

Usage: browser_test.py TRUV SOURCE_DIR [SCREENSHOT_DIR]

Opens the page on a server of its own, changes D and waits for PD and the
drawing to become the program's figures for the changed deck, shows the skew
stop and a bad value as the program words them, opens the reference deck
through the file input and runs a small sweep whose chart must have one line
per value of the second quantity.  Exits with 77 (skipped) when Chromium,
its driver or Selenium is missing, unless TRUV_REQUIRE_BROWSER is set (as in
continuous integration), where that is a failure.
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serving import Program, Server  # noqa: E402

TRUV, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
PROGRAM = Program(TRUV)
REFERENCE_PATH = os.path.join(SOURCE, "examples", "reference.deck")
REFERENCE = open(REFERENCE_PATH).read()
TITLE = "REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60"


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


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        cls.server = Server(TRUV)
        cls.profile = tempfile.mkdtemp(prefix="truv-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--user-data-dir=" + cls.profile,
                    "--window-size=1400,1800"]:
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.set_script_timeout(30)
        cls.driver.get(cls.server.url)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        status, _ = cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)
        assert status == 0, status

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

    def figure(self, group, key):
        from selenium.common.exceptions import StaleElementReferenceException
        # A cell replaced between finding and reading it is looked up again.
        for _ in range(50):
            cells = self.driver.find_elements("css selector", "#g-%s td[data-key='%s']" % (group, key))
            try:
                return cells[0].text if cells else None
            except StaleElementReferenceException:
                continue
        return None

    def drawing(self):
        return self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch(document.getElementById('drawing').src).then(r => r.text()).then(done);")

    def type_into(self, id_, text):
        from selenium.webdriver.common.keys import Keys
        field = self.by_id(id_)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)

    def expect_program_figures(self, deck):
        doc = json.loads(PROGRAM.json(deck))
        pd = doc["resultants"]["PD"]["value"]
        self.wait(lambda: self.figure("resultants", "PD") is not None and
                  float(self.figure("resultants", "PD")) == pd, "PD = %r" % pd)
        for group, key in [("residual", "RSH"), ("residual", "EQIVM"), ("displacement", "DX"),
                           ("bottom_slab_reaction", "QA0"), ("geometry", "LA")]:
            self.assertEqual(float(self.figure(group, key)), doc[group][key]["value"], key)
        self.wait(lambda: self.drawing() == PROGRAM.svg(deck).decode(), "the program's drawing")

    def test_1_opens_on_the_reference_deck(self):
        self.wait(lambda: self.by_id("f-D").get_attribute("value") == "3", "the reference deck")
        self.assertEqual(self.by_id("f-title").get_attribute("value"), TITLE)
        self.expect_program_figures(REFERENCE)
        self.assertEqual("%.2f" % float(self.figure("resultants", "PD")), "171.00")
        # Every input has its label.
        for field in self.driver.find_elements("css selector", "input, select"):
            labels = self.driver.find_elements("css selector", "label[for='%s']" % field.get_attribute("id"))
            self.assertEqual(len(labels), 1, field.get_attribute("id"))

    def test_2_figures_follow_a_changed_value(self):
        self.type_into("f-D", "4.5")
        self.expect_program_figures(deck_with(D="4.5"))
        # A value that is no number: the server's message, the field marked.
        self.type_into("f-B", "abc")
        self.wait(lambda: "values.B: 'abc'" in self.by_id("deck-error").text, "the message")
        self.assertEqual(self.by_id("f-B").get_attribute("aria-invalid"), "true")
        self.type_into("f-B", "5")
        # The skew stop, as the program words it.
        self.type_into("f-SITA", "30")
        doc = json.loads(PROGRAM.json(deck_with(D="4.5", SITA="30")))
        self.wait(lambda: self.by_id("outcome").is_displayed() and "STOP 2222" in self.by_id("outcome").text,
                  "the skew stop")
        self.assertIn(doc["stop"]["reason"], self.by_id("outcome").text)
        self.type_into("f-SITA", "60")
        self.expect_program_figures(deck_with(D="4.5"))

    def test_3_opens_a_deck_file(self):
        self.type_into("f-title", "SOMETHING ELSE")
        self.type_into("f-D", "1")
        self.wait(lambda: self.by_id("f-D").get_attribute("value") == "1", "the typed value")
        self.by_id("deck-file").send_keys(REFERENCE_PATH)
        self.wait(lambda: self.by_id("f-title").get_attribute("value") == TITLE, "the opened deck")
        self.assertEqual(self.by_id("f-D").get_attribute("value"), "3")
        self.expect_program_figures(REFERENCE)

    def test_4_sweep_chart(self):
        from selenium.webdriver.support.ui import Select
        Select(self.by_id("sx-name")).select_by_value("D")
        Select(self.by_id("sy-name")).select_by_value("SITA")
        for id_, text in [("sx-from", "0"), ("sx-to", "6"), ("sx-step", "1.5"),
                          ("sy-from", "45"), ("sy-to", "90"), ("sy-step", "15")]:
            self.type_into(id_, text)
        columns = Select(self.by_id("sweep-columns"))
        columns.deselect_all()
        columns.select_by_value("PD")
        columns.select_by_value("RSH")
        self.by_id("run-sweep").click()
        self.wait(lambda: len(self.driver.find_elements("css selector", "svg.chart")) == 2, "two charts")
        for chart in self.driver.find_elements("css selector", "svg.chart"):
            series = chart.find_elements("css selector", "g.series")
            self.assertEqual([s.get_attribute("data-series") for s in series], ["45", "60", "75", "90"])
        # The table behind the charts is the program's, and the points say their values.
        csv = self.driver.execute_script("return state.csv;")
        self.assertEqual(csv, PROGRAM.sweep(REFERENCE, ["SITA=45:90:15", "D=0:6:1.5"], ["PD", "RSH"]).decode())
        titles = self.driver.find_elements("css selector", "svg.chart g.series circle title")
        self.assertIn("SITA=60, D=3: PD=170.99965", [t.get_attribute("textContent") for t in titles])
        self.assertTrue(self.by_id("download-csv").is_enabled())
        if SCREENSHOT:
            self.driver.execute_script("document.getElementById('sweep').scrollIntoView();")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer-sweep.png"))
            self.driver.execute_script("window.scrollTo(0, 0);")
            self.driver.save_screenshot(os.path.join(SCREENSHOT, "explorer.png"))


if __name__ == "__main__":
    reason = missing_tools()
    if reason:
        if os.environ.get("TRUV_REQUIRE_BROWSER"):
            print("FAIL: the browser test cannot run: " + reason)
            sys.exit(1)
        print("SKIPPED: " + reason)
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
