#!/usr/bin/python3
"""`truv serve` over loopback against the program's own output.

Usage: http_test.py TRUV SOURCE_DIR

Every answer is compared with what the command line writes for the same
deck; every kind of bad request with its status and message; many clients at
once; and a stop on SIGTERM while requests are open.
"""

import base64
import contextlib
import csv
import glob
import io
import json
import os
import select
import signal
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serving import Program, Server, request, without_source  # noqa: E402

TRUV, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROGRAM = Program(TRUV)
CORPUS = os.path.join(SOURCE, "fuzz", "corpus")
LIMIT = 1 << 20  # the server's body limit


def deck_file(name):
    with open(os.path.join(CORPUS, name), "rb") as f:
        return f.read().decode("latin-1")


REFERENCE = open(os.path.join(SOURCE, "examples", "reference.deck")).read()
# Readable decks of the starting corpus: every branch of the calculation, the
# skew stop and non-finite results among them.
READABLE = sorted(os.path.basename(p) for p in glob.glob(os.path.join(CORPUS, "*.deck"))
                  if not os.path.basename(p).startswith("bad-"))
UNREADABLE = sorted(os.path.basename(p) for p in glob.glob(os.path.join(CORPUS, "bad-*.deck")))


def setUpModule():
    global SERVER
    SERVER = Server(TRUV)


def tearDownModule():
    status, _ = SERVER.stop()
    assert status == 0, status


class Endpoints(unittest.TestCase):
    """Every answer equals the program's output for the same input."""

    def setUp(self):
        self.c = SERVER.connection()

    def tearDown(self):
        self.c.close()

    def post(self, path, body):
        return request(self.c, "POST", path, body)

    def test_reference_figures(self):
        status, headers, body = self.post("/api/calculate", {"deck": REFERENCE})
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/json")
        doc = json.loads(body)
        self.assertEqual(doc["status"], "ok")
        self.assertEqual("%.2f" % doc["resultants"]["PD"]["value"], "171.00")
        self.assertAlmostEqual(doc["residual"]["RSH"]["value"], 275.2787, delta=1e-4 + 1e-9)

    def test_calculate_equals_the_json_document_for_every_deck(self):
        for name in READABLE:
            with self.subTest(deck=name):
                text = deck_file(name)
                status, _, body = self.post("/api/calculate", {"deck": text})
                self.assertEqual(status, 200)
                self.assertEqual(body, PROGRAM.json(text))

    def test_report_and_drawing_are_spliced_in(self):
        for name in ["reference-example.deck", "sita30-stop.deck", "all-zero.deck", "lw-default.deck"]:
            with self.subTest(deck=name):
                text = deck_file(name)
                status, _, body = self.post("/api/calculate",
                                            {"deck": text, "include": ["report", "svg"]})
                self.assertEqual(status, 200)
                doc = json.loads(body)
                self.assertEqual(doc["report"].encode("latin-1"), PROGRAM.report(text))
                self.assertEqual(doc["svg"].encode(), PROGRAM.svg(text))
                # The rest is the program's document, byte for byte.
                plain = PROGRAM.json(text)
                self.assertTrue(body.startswith(plain[:-len(b"\n}\n")]))
                del doc["report"], doc["svg"]
                self.assertEqual(doc, json.loads(plain))

    def test_values_and_constants(self):
        # The values as numbers and as text in the deck's syntax, with the
        # constants of --set.
        values = {"B": 5.0, "H": "3", "L": 10, "T1": 0.5, "T2": "5D-1", "T3": 0.5, "D": 2.7,
                  "SITA": 60, "WSITA": 60, "BETA0": 1, "BETA": 1, "PL": 100, "PHL": 10,
                  "NN": 1.5, "NNW": 1, "MN": 1.5, "LW": -1}
        deck = "'VALUES'\n\n5.0 3 10 0.5 5D-1 0.5 2.7 60 60 1 1 100 10 1.5 1 1.5 -1\n"
        cases = [({}, ()), ({"PHAI": 35, "GS": "18.5"}, ("PHAI=35", "GS=18.5"))]
        for constants, sets in cases:
            with self.subTest(constants=constants):
                status, _, body = self.post("/api/calculate", {"title": "VALUES", "values": values,
                                                               "constants": constants})
                self.assertEqual(status, 200)
                self.assertEqual(body, PROGRAM.json(deck, sets))
                status, _, body = self.post("/api/calculate", {"deck": deck, "constants": constants})
                self.assertEqual(body, PROGRAM.json(deck, sets))

    def test_deck_reads_and_writes_the_program_format(self):
        for name in ["reference-example.deck", "repeat-counts.deck", "slash.deck", "exponents.deck"]:
            with self.subTest(deck=name):
                text = deck_file(name)
                status, _, body = self.post("/api/deck", {"deck": text})
                self.assertEqual(status, 200)
                deck = json.loads(body)
                # The values as read, and a deck file that reads back the same.
                doc = json.loads(PROGRAM.json(text))
                for key in ["B", "D", "SITA", "NNW", "PL"]:
                    self.assertEqual(deck["values"][key], doc["input"][key]["value"])
                self.assertEqual(PROGRAM.json(deck["text"]), PROGRAM.json(text))
                again = json.loads(self.post("/api/deck", {"title": deck["title"],
                                                           "values": deck["values"]})[2])
                self.assertEqual(again["text"], deck["text"])

    def test_values_left_over_are_said_when_a_deck_is_read(self):
        # A decimal comma: 1,5 reads as 1 and 5, and the 4 is left over.
        text = "'T'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4\n"
        said = "deck:3:46: '4' after the last value (LW) is ignored"
        deck = json.loads(self.post("/api/deck", {"deck": text})[2])
        self.assertEqual((deck["values"]["MN"], deck["values"]["LW"]), (1, 5))
        self.assertEqual(len(deck["warnings"]), 1)
        self.assertTrue(deck["warnings"][0].startswith(said), deck["warnings"])
        doc = json.loads(self.post("/api/calculate", {"deck": text})[2])
        self.assertEqual([w["id"] for w in doc["domain_warnings"]], ["values-left-over"])
        self.assertEqual(doc["domain_warnings"][0]["reason"], deck["warnings"][0])
        self.assertIs(doc["domain_warnings"][0]["outside_domain"], False)
        clean = json.loads(self.post("/api/deck", {"deck": deck_file("reference-example.deck")})[2])
        self.assertEqual(clean["warnings"], [])

    def test_sweep_equals_the_program_csv(self):
        cases = [
            (["D=0:6:0.5"], ["PD", "RSH", "EQIVM"]),
            (["SITA=30:90:30", "D=0:6:3"], ["PWAX", "EQIVM", "A0PY"]),
            (["PHAI=25:40:5"], None),
            (["LW=-1:8:3", "NNW=0.5:1.5:0.5"], ["LW", "QA0", "QB1"]),
        ]
        for sweeps, columns in cases:
            with self.subTest(sweeps=sweeps):
                body = {"deck": REFERENCE, "sweeps": sweeps}
                if columns:
                    body["columns"] = columns
                status, headers, csv = self.post("/api/sweep", body)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/csv"))
                self.assertEqual(csv, PROGRAM.sweep(REFERENCE, sweeps, columns))

    def test_batch_equals_the_program_csv(self):
        # Each case: the rows as JSON, their CSV for `truv --batch`, the
        # columns and the constants of the base deck.
        cases = [
            ([{"title": "Culvert, north", "D": 3, "SITA": 60, "PHAI": 30},
              {"title": "south", "D": "5D-1", "SITA": 75, "PHAI": 35}],
             "title,D,SITA,PHAI\n\"Culvert, north\",3,60,30\nsouth,5D-1,75,35\n", ["PD", "RSH"], {}),
            # No title; the order of the row's members is the table's, a
            # constant among them, and a row whose skew check stops it.
            ([{"T1": 0, "SITA": 60, "PHAI": 30}, {"T1": 0.5, "SITA": 30, "PHAI": 25},
              {"T1": 0.5, "SITA": 90, "PHAI": 40}],
             "T1,SITA,PHAI\n0,60,30\n0.5,30,25\n0.5,90,40\n", None, {"GS": 18.5}),
        ]
        for rows, table, columns, constants in cases:
            with self.subTest(rows=rows):
                body = {"deck": REFERENCE, "rows": rows, "constants": constants}
                if columns:
                    body["columns"] = columns
                status, headers, answer = self.post("/api/batch", body)
                self.assertEqual(status, 200, answer)
                self.assertTrue(headers["Content-Type"].startswith("text/csv"))
                sets = ["%s=%s" % kv for kv in constants.items()]
                expected = PROGRAM.batch(REFERENCE, table, columns, sets)
                self.assertEqual(answer, expected)
                # The rows in order, each with its status.
                read = list(csv.DictReader(io.StringIO(answer.decode())))
                self.assertEqual(len(read), len(rows))
        # Rows in title-and-values form, each row over the request's deck.
        values = json.loads(self.post("/api/deck", {"deck": REFERENCE})[2])
        status, _, answer = self.post("/api/batch", {"title": values["title"],
                                                     "values": values["values"],
                                                     "rows": [{"D": 1}, {"D": 2}]})
        self.assertEqual(status, 200)
        self.assertEqual(answer, PROGRAM.batch(REFERENCE, "D\n1\n2\n"))

    def test_calculation_book_equals_the_program_pdf(self):
        # The page's book names its deck source "explorer"; the program's
        # does so for a deck read from a file of that name.
        for name, constants, sets in [("reference-example.deck", {}, ()),
                                      ("sita30-stop.deck", {"PHAI": 35}, ("PHAI=35",))]:
            with self.subTest(deck=name):
                text = deck_file(name)
                status, _, body = self.post("/api/calculate", {"deck": text, "constants": constants,
                                                               "include": ["pdf"]})
                self.assertEqual(status, 200)
                doc = json.loads(body)
                book = base64.b64decode(doc["pdf"], validate=True)
                self.assertTrue(book.startswith(b"%PDF-"))
                self.assertEqual(book, PROGRAM.pdf(text, "explorer", sets))
                del doc["pdf"]
                self.assertEqual(doc, json.loads(PROGRAM.json(text, sets)))

    def test_page_and_files(self):
        for path, kind, needle in [("/", "text/html", b"truv explorer"),
                                   ("/index.html", "text/html", b"<!DOCTYPE html>"),
                                   ("/app.js", "text/javascript", b"use strict"),
                                   ("/style.css", "text/css", b"font"),
                                   ("/reference.deck", "text/plain", REFERENCE.encode()),
                                   ("/api/quantities", "application/json", b'"RSH"')]:
            with self.subTest(path=path):
                status, headers, body = request(self.c, "GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith(kind))
                self.assertIn(needle, body)
        with open(os.path.join(SOURCE, "server", "web", "app.js"), "rb") as f:
            self.assertEqual(request(self.c, "GET", "/app.js")[2], f.read())


class BadRequests(unittest.TestCase):
    """Each kind of bad request: its status and a message that says why."""

    def setUp(self):
        self.c = SERVER.connection()

    def tearDown(self):
        self.c.close()

    def test_table(self):
        ref = REFERENCE
        slow = REFERENCE.replace(" 1.5 1.0 1.5 ", " 1.5 0.5 1.5 ")  # NNW 0.5
        cases = [
            # (method, path, body, status, words of the message)
            ("POST", "/api/calculate", b"{\"deck\": ", 400, "not valid JSON"),
            ("POST", "/api/calculate", b"{\"deck\": \"x\"} trailing", 400, "not valid JSON"),
            ("POST", "/api/calculate", b"[1, 2]", 400, "must be a JSON object"),
            ("POST", "/api/calculate", b"", 400, "not valid JSON"),
            ("POST", "/api/calculate", b"\xff\xfe", 400, "not valid JSON"),
            ("POST", "/api/calculate", b"{\"a\":" * 20 + b"1" + b"}" * 20, 400, "nested deeper"),
            # Objects of a request are small: one with many members is refused
            # as it is read (a batch row has at most 24).
            ("POST", "/api/calculate", {"values": {"K%d" % i: 1 for i in range(65)}}, 400,
             "an object of the request has more than 64 members"),
            ("POST", "/api/calculate", {"values": {"K%d" % i: {} for i in range(65)}}, 400,
             "more than 64 members"),
            ("POST", "/api/calculate", {"values": {"K%d" % i: 1 for i in range(64)}}, 400,
             "unknown deck quantity \"K0\""),
            ("POST", "/api/calculate", {"deck": 5}, 400, "must be a string"),
            ("POST", "/api/calculate", {}, 400, "needs \"deck\""),
            ("POST", "/api/calculate", {"deck": ref, "values": {}}, 400, "not both"),
            ("POST", "/api/calculate", {"deck": ref, "colour": 1}, 400, "unknown member \"colour\""),
            ("POST", "/api/calculate", {"values": {"X": 1}}, 400, "unknown deck quantity \"X\""),
            ("POST", "/api/calculate", {"values": {"B": 1e39}}, 400, "values.B: '1e+39'"),
            ("POST", "/api/calculate", {"values": {"B": "abc"}}, 400, "values.B: 'abc'"),
            ("POST", "/api/calculate", {"values": {"B": True}}, 400, "values.B must be a number"),
            ("POST", "/api/calculate", {"deck": ref, "constants": {"PI": 3}}, 400, "unknown constant \"PI\""),
            ("POST", "/api/calculate", {"deck": ref, "include": ["png"]}, 400,
             "unknown part \"png\" (known: report, svg, pdf)"),
            ("POST", "/api/sweep", {"deck": ref}, 400, "\"sweeps\" needs"),
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["D=0:6"]}, 400, "D=0:6"),
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["D=0:1:0.1"], "columns": ["NOPE"]}, 400,
             "\"columns\": unknown column 'NOPE'"),
            # The server names its JSON fields, never the command line's options.
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["D=0:1:1", "D=2:3:1"]}, 400,
             "\"sweeps\": D is given twice"),
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["X=0:1:1"]}, 400, "\"sweeps\": unknown quantity 'X'"),
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["D=0:10000:1"]}, 422,
             "10001 runs; the server runs at most 10000"),
            ("POST", "/api/sweep", {"deck": ref, "sweeps": ["D=0:100:1", "SITA=0:90:1"]}, 422,
             "9191 rows of"),
            # A sweep whose runs would each sum their wing-wall wheel loads
            # for a long time.
            ("POST", "/api/sweep", {"deck": slow, "sweeps": ["D=0:1E6:2.5E5"]}, 422,
             "the run with D=250000 would sum"),
            # Each run within its bound, all of them together far beyond the
            # work of one request (a few hundred thousand levels a run).
            ("POST", "/api/sweep", {"deck": slow.replace(" 3.0 60.0", " 90000 60.0"),
                                    "sweeps": ["B=5:104.99:0.01"]}, 422,
             "the sweep's 10000 runs would sum about"),
            # A batch names the JSON field of each fault, and has the
            # sweep's bounds.
            ("POST", "/api/batch", {"deck": ref}, 400, "\"rows\" needs a list of at least one object"),
            ("POST", "/api/batch", {"deck": ref, "rows": {"D": 1}}, 400, "\"rows\" needs a list"),
            ("POST", "/api/batch", {"rows": [{"D": 1}]}, 400, "needs \"deck\""),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}], "sweeps": []}, 400,
             "unknown member \"sweeps\""),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"SITA": 60}] * 3 + [{"SITA": "abc"}]}, 400,
             "rows[3].SITA: 'abc' is not a number"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"SITA": 60}, {"SITA": True}]}, 400,
             "rows[1].SITA must be a number"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}, {"X": 1}]}, 400,
             "rows[1]: \"X\" is neither a deck quantity nor a constant"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1, "PHAI": 30}, {"D": 2}]}, 400,
             "rows[1]: no \"PHAI\" (rows[0] names it)"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}, {"D": 2, "title": "x"}]}, 400,
             "rows[1].title: not a column of the table"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"title": 1}]}, 400, "rows[0].title must be a string"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}, 5]}, 400, "rows[1] must be an object"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}], "columns": ["NOPE"]}, 400,
             "\"columns\": unknown column 'NOPE'"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}] * 10001}, 422,
             "the batch has 10001 rows; the server runs at most 10000"),
            ("POST", "/api/batch", {"deck": ref, "rows": [{"D": 1}] * 9191}, 422, "9191 rows of"),
            ("POST", "/api/batch", {"deck": slow, "rows": [{"D": 0}, {"D": 250000}]}, 422,
             "rows[1] would sum about"),
            ("POST", "/api/batch", {"deck": slow.replace(" 3.0 60.0", " 90000 60.0"),
                                    "rows": [{"B": "%.2f" % (5 + i / 100)} for i in range(10000)]}, 422,
             "the batch's 10000 runs would sum about"),
            ("PUT", "/api/batch", b"{}", 405, "use POST"),
            ("GET", "/nowhere", None, 404, "no such page"),
            ("GET", "/../../etc/passwd", None, 404, "no such page"),
            ("GET", "/api/calculate", None, 405, "use POST"),
            ("PUT", "/api/sweep", b"{}", 405, "use POST"),
            ("POST", "/", b"{}", 405, "use GET"),
            ("DELETE", "/api/quantities", None, 405, "use GET"),
        ]
        for method, path, body, status, words in cases:
            with self.subTest(method=method, path=path, body=body):
                got, headers, answer = request(self.c, method, path, body)
                self.assertEqual(got, status, answer)
                self.assertEqual(headers["Content-Type"], "application/json")
                self.assertIn(words, json.loads(answer)["error"])
                if status == 405:
                    self.assertIn(headers["Allow"], ["GET", "POST"])

    def test_a_refused_deck_is_answered_as_the_program_answers_it(self):
        # D 1E6 with NNW 0.5: the wheel-load levels on the wing wall do not
        # settle; the program refuses the deck, and so does the answer.
        deck = REFERENCE.replace(" 1.5 1.0 1.5 ", " 1.5 0.5 1.5 ").replace(" 3.0 60.0", " 1E6 60.0")
        status, _, body = request(self.c, "POST", "/api/calculate", {"deck": deck})
        self.assertEqual(status, 200, body)
        doc = json.loads(body)
        self.assertEqual((doc["status"], doc["exit_status"]), ("refused", 5))
        # Its own reason, not the skew stop's.
        self.assertNotIn("stop", doc)
        self.assertEqual(doc["refusal"]["reason"], doc["reason"])
        self.assertIn("NNW", doc["reason"])
        code, out, _ = PROGRAM.run(["--format", "json"], deck)
        self.assertEqual(code, 5)
        self.assertEqual(body, without_source(out))

    def test_quantities_carry_meaning_decimals_and_outcomes(self):
        status, _, body = request(self.c, "GET", "/api/quantities")
        self.assertEqual(status, 200)
        doc = json.loads(body)
        results = {q["key"]: q for q in doc["results"]}
        for key in ("SY", "LBS1", "PA1_SPRINGS", "HAREF", "PI"):
            self.assertEqual(results[key]["decimals"], -1, key)
        self.assertEqual((results["LA"]["unit"], results["LA"]["decimals"]), ("m", 4))
        self.assertTrue(all(q["meaning"] for q in doc["results"]))
        words = {o["word"]: o["exit_status"] for o in doc["outcomes"]}
        self.assertEqual({w: words[w] for w in ("ok", "non-finite", "skew-check-stop", "refused")},
                         {"ok": 0, "non-finite": 1, "skew-check-stop": 2, "refused": 5})

    def test_unreadable_decks_give_the_program_message(self):
        for name in UNREADABLE:
            with self.subTest(deck=name):
                text = deck_file(name)
                status, _, body = request(self.c, "POST", "/api/calculate", {"deck": text})
                self.assertEqual(status, 400)
                error = json.loads(body)
                code, _, stderr = PROGRAM.run([], text)
                self.assertEqual(code, 255)
                # "truv: PATH:LINE:COLUMN: MESSAGE" from the program.
                where, message = stderr.decode("latin-1").strip().split(": ", 1)[1].split(" ", 1)
                line, column = where.rstrip(":").split(":")[-2:]
                self.assertEqual((error["line"], error["column"]), (int(line), int(column)))
                self.assertEqual(error["message"], message)
                self.assertEqual(error["error"], "deck:%s:%s: %s" % (line, column, message))

    def test_body_limit(self):
        # A body of exactly the limit is read (and is no JSON); one byte more is refused.
        for size, status, path in [(LIMIT, 400, "/api/calculate"), (LIMIT + 1, 413, "/api/calculate"),
                                   (LIMIT + 1, 413, "/api/batch")]:
            with self.subTest(size=size, path=path):
                c = SERVER.connection()
                got, _, answer = request(c, "POST", path, b" " * size)
                self.assertEqual(got, status)
                if status == 413:
                    self.assertIn("over %d bytes" % LIMIT, json.loads(answer)["error"])
                c.close()
        # Announced in chunks, without a length.
        c = SERVER.connection()
        chunks = (b"x" * 65536 for _ in range(LIMIT // 65536 + 1))
        got, _, _ = request(c, "POST", "/api/calculate", chunks)
        self.assertEqual(got, 413)
        c.close()

    def raw(self, data):
        with socket.create_connection((SERVER.host, SERVER.port), timeout=30) as s:
            s.sendall(data)
            s.shutdown(socket.SHUT_WR)
            answer = b""
            while True:
                part = s.recv(65536)
                if not part:
                    return answer
                answer += part

    def test_malformed_http_and_huge_headers(self):
        for data, status in [(b"GARBAGE\r\n\r\n", b"400"),
                             (b"GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n", b"400"),
                             (b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n", b"431"),
                             (b"GET / HTTP/1.1\r\n" + b"X-A: b\r\n" * 4000 + b"\r\n", b"431")]:
            with self.subTest(data=data[:30]):
                answer = self.raw(data)
                self.assertTrue(answer.startswith(b"HTTP/1.1 " + status), answer[:100])
        # And the server goes on answering.
        self.assertEqual(request(self.c, "GET", "/api/quantities")[0], 200)


class Concurrency(unittest.TestCase):
    def test_many_clients_with_keep_alive(self):
        clients, per_client = 32, 200
        # A few decks and their expected answers, from the program.
        decks = [REFERENCE.replace(" 3.0 60.0", " %s 60.0" % d) for d in ["0.5", "3.0", "5.5", "9"]]
        expected = [PROGRAM.json(d) for d in decks]
        sweep = {"deck": REFERENCE, "sweeps": ["D=0:3:1"], "columns": ["PD"]}
        sweep_expected = PROGRAM.sweep(REFERENCE, sweep["sweeps"], sweep["columns"])
        failures, done = [], [0]
        lock = threading.Lock()

        def client(k):
            c = SERVER.connection()
            try:
                for i in range(per_client):
                    if i % 10 == 9:
                        status, _, body = request(c, "POST", "/api/sweep", sweep)
                        ok = status == 200 and body == sweep_expected
                    else:
                        j = (k + i) % len(decks)
                        status, _, body = request(c, "POST", "/api/calculate", {"deck": decks[j]})
                        ok = status == 200 and body == expected[j]
                    if not ok:
                        with lock:
                            failures.append((k, i, status, body[:200]))
                        return
                    with lock:
                        done[0] += 1
            except Exception as e:  # noqa: BLE001 - every failure is reported
                with lock:
                    failures.append((k, "exception", repr(e)))
            finally:
                c.close()

        threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=300)
        self.assertEqual(failures, [])
        self.assertEqual(done[0], clients * per_client)


class Stop(unittest.TestCase):
    def test_sigterm_lets_open_requests_finish(self):
        with Server(TRUV) as server:
            body = json.dumps({"deck": REFERENCE}).encode()
            expected = PROGRAM.json(REFERENCE)
            # A request half sent when the signal comes: it still gets its answer.
            half = socket.create_connection((server.host, server.port), timeout=30)
            head = ("POST /api/calculate HTTP/1.1\r\nHost: %s:%d\r\nContent-Type: application/json\r\n"
                    "Content-Length: %d\r\n\r\n" % (server.host, server.port, len(body))).encode()
            half.sendall(head + body[:20])
            # An idle connection: closed at once.
            idle = server.connection()
            self.assertEqual(request(idle, "GET", "/api/quantities")[0], 200)
            # Clients busy at the time: each answer is whole and right, or
            # the connection is closed before an answer begins.
            stop = threading.Event()
            bad, answered = [], [0]

            def busy():
                with contextlib.closing(server.connection()) as c:
                    run(c)

            def run(c):
                while not stop.is_set():
                    try:
                        status, _, answer = request(c, "POST", "/api/calculate", body)
                    except (ConnectionError, OSError) as e:
                        if "IncompleteRead" in type(e).__name__:
                            bad.append(repr(e))
                        return
                    except Exception as e:  # noqa: BLE001
                        if type(e).__name__ in ("RemoteDisconnected", "BadStatusLine"):
                            return
                        bad.append(repr(e))
                        return
                    if status != 200 or answer != expected:
                        bad.append((status, answer[:100]))
                        return
                    answered[0] += 1

            threads = [threading.Thread(target=busy) for _ in range(8)]
            for t in threads:
                t.start()
            time.sleep(0.3)
            server.process.send_signal(signal.SIGTERM)
            time.sleep(0.2)
            half.sendall(body[20:])
            answer = b""
            while True:
                part = half.recv(65536)
                if not part:
                    break
                answer += part
            self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK"), answer[:200])
            self.assertIn(b"Connection: close", answer)
            self.assertTrue(answer.endswith(expected))
            status = server.process.wait(timeout=30)
            stop.set()
            for t in threads:
                t.join(timeout=30)
            self.assertEqual(status, 0)
            self.assertIn("stopped", server.process.stdout.read().decode())
            self.assertEqual(bad, [])
            self.assertGreater(answered[0], 0)
            # Nothing listens any more.
            with self.assertRaises(OSError):
                socket.create_connection((server.host, server.port), timeout=5)
            half.close()
            idle.close()


# A deck whose every run sums a few hundred thousand wheel-load levels (a
# deep cover with NNW 0.5), and a sweep of it that would run for minutes.
DEEP = REFERENCE.replace(" 1.5 1.0 1.5 ", " 1.5 0.5 1.5 ").replace(" 3.0 60.0", " 90000 60.0")
LONG_SWEEP = {"deck": DEEP, "sweeps": ["B=5:104.99:0.01"], "columns": ["PD"]}
LONG_BATCH = {"deck": DEEP, "rows": [{"B": "%.2f" % (5 + i / 100)} for i in range(10000)],
              "columns": ["PD"]}
# Options that let it run: only the deadline, a cancel or a stop end it.
UNBOUNDED = ("--max-levels", "1000000000000", "--threads", "1")


def raw_request(server, method, path, headers=(), body=b"", version="1.1", host=None,
                close=True):
    """The bytes of one request; Host is the server's own unless given."""
    lines = ["%s %s HTTP/%s" % (method, path, version)]
    if host is None:
        host = "%s:%d" % (server.host, server.port)
    if host is not False:
        lines.append("Host: " + host)
    lines += list(headers)
    if close and version == "1.1":
        lines.append("Connection: close")
    if body:
        lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def exchange(server, data, timeout=30):
    """Sends `data`, then reads the answer until the server closes."""
    with socket.create_connection((server.host, server.port), timeout=timeout) as s:
        s.sendall(data)
        answer = b""
        while True:
            part = s.recv(65536)
            if not part:
                return answer
            answer += part


def wait_for(condition, seconds=30):
    """Polls `condition` until it holds or `seconds` pass; whether it held."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Protocol(unittest.TestCase):
    """What the message syntax and the checks of who is asking answer."""

    def test_table(self):
        s = SERVER
        own = "http://%s:%d" % (s.host, s.port)
        deck = json.dumps({"deck": REFERENCE}).encode()
        j = "Content-Type: application/json"
        cases = [
            # (request bytes, status, words in the answer)
            (raw_request(s, "GET", "/", host=False), b"400", b"no Host"),
            (raw_request(s, "GET", "/", ["Host: %s:%d" % (s.host, s.port)]), b"400", b"more than one Host"),
            # HTTP/1.0 needs no Host.
            (raw_request(s, "GET", "/healthz", version="1.0", host=False), b"200", b'"ok"'),
            # A name of another machine, or one that resolves here by a trick
            # of the resolver: the page behind it is not this server's.
            (raw_request(s, "GET", "/", host="rebind.example:%d" % s.port), b"403", b"not this server"),
            (raw_request(s, "GET", "/", host="127.0.0.1:1"), b"403", b"not this server"),
            (raw_request(s, "GET", "/healthz", host="localhost:%d" % s.port), b"200", b'"ok"'),
            (raw_request(s, "GET", "/healthz", host="LocalHost:%d" % s.port), b"200", b'"ok"'),
            (raw_request(s, "POST", "/api/calculate", [j, "Origin: http://evil.example"], deck),
             b"403", b"other origins"),
            (raw_request(s, "POST", "/api/calculate", [j, "Origin: null"], deck), b"403", b"other origins"),
            (raw_request(s, "POST", "/api/calculate", [j, "Origin: " + own], deck), b"200", b'"ok"'),
            # What a form or a simple request of another page can send.
            (raw_request(s, "POST", "/api/calculate", ["Content-Type: text/plain"], deck), b"415",
             b"application/json"),
            (raw_request(s, "POST", "/api/sweep", ["Content-Type: application/x-www-form-urlencoded"],
                         deck), b"415", b"application/json"),
            (raw_request(s, "POST", "/api/calculate", [], deck), b"415", b"application/json"),
            (raw_request(s, "POST", "/api/calculate", ["Content-Type: application/json; charset=utf-8"],
                         deck), b"200", b'"ok"'),
            # A preflight is not granted.
            (raw_request(s, "OPTIONS", "/api/calculate", ["Origin: http://evil.example",
                                                          "Access-Control-Request-Method: POST"]),
             b"403", b"other origins"),
            (raw_request(s, "OPTIONS", "/api/calculate", ["Access-Control-Request-Method: POST"]),
             b"405", b"use POST"),
            (raw_request(s, "POST", "/api/calculate", [j, "Transfer-Encoding: gzip, chunked"]) +
             b"0\r\n\r\n", b"501", b"'gzip'"),
            (raw_request(s, "POST", "/api/calculate", [j, "Transfer-Encoding: chunked, chunked"]) +
             b"0\r\n\r\n", b"400", b"more than once"),
            (raw_request(s, "POST", "/api/calculate", [j, "Transfer-Encoding: chunked",
                                                       "Transfer-Encoding: chunked"]) + b"0\r\n\r\n",
             b"400", b"Transfer-Encoding"),
            (raw_request(s, "GET", "/healthz"), b"200", b'{"status": "ok"}'),
        ]
        for data, status, words in cases:
            with self.subTest(request=data[:120]):
                answer = exchange(s, data)
                self.assertTrue(answer.startswith(b"HTTP/1.1 " + status), answer[:300])
                self.assertIn(words, answer)
                self.assertNotIn(b"Access-Control-Allow", answer)
        # And the server goes on answering.
        with contextlib.closing(SERVER.connection()) as c:
            self.assertEqual(request(c, "GET", "/api/quantities")[0], 200)

    def test_head_is_get_without_the_body(self):
        for path in ["/", "/app.js", "/style.css", "/reference.deck", "/api/quantities", "/healthz"]:
            with self.subTest(path=path):
                c = SERVER.connection()
                status, headers, body = request(c, "GET", path)
                head_status, head_headers, head_body = request(c, "HEAD", path)
                self.assertEqual((head_status, head_body), (status, b""))
                self.assertEqual(head_headers["Content-Length"], str(len(body)))
                self.assertEqual(head_headers["Content-Type"], headers["Content-Type"])
                # The connection is still in step.
                self.assertEqual(request(c, "GET", "/healthz")[0], 200)
                c.close()

    def test_a_connection_takes_at_most_1000_requests(self):
        with socket.create_connection((SERVER.host, SERVER.port), timeout=30) as s:
            f = s.makefile("rb")
            for i in range(1, 1001):
                s.sendall(raw_request(SERVER, "GET", "/healthz", close=False))
                head = b""
                while not head.endswith(b"\r\n\r\n"):
                    head += f.readline()
                f.read(int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0]))
                self.assertEqual(b"Connection: close" in head, i == 1000, (i, head))
            self.assertEqual(f.read(), b"")

    def test_http10_keep_alive_is_echoed(self):
        with socket.create_connection((SERVER.host, SERVER.port), timeout=30) as s:
            for _ in range(2):
                s.sendall(raw_request(SERVER, "GET", "/healthz", ["Connection: keep-alive"],
                                      version="1.0", close=False))
                answer = b""
                while not answer.endswith(b"}\n"):
                    answer += s.recv(65536)
                self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer)
                self.assertIn(b"Connection: keep-alive\r\n", answer)
        # Without it, HTTP/1.0 closes.
        answer = exchange(SERVER, raw_request(SERVER, "GET", "/healthz", version="1.0"))
        self.assertIn(b"Connection: close\r\n", answer)


class Bounds(unittest.TestCase):
    """Work, time and memory of a request stay within their bounds."""

    def test_a_request_too_slow_to_arrive_gets_408(self):
        with Server(TRUV, "--request-timeout", "1") as server:
            for part in [b"GET / HTTP/1.1\r\nHost: ",
                         raw_request(server, "POST", "/api/calculate",
                                     ["Content-Type: application/json", "Content-Length: 100"])]:
                with self.subTest(part=part[:40]):
                    with socket.create_connection((server.host, server.port), timeout=30) as s:
                        s.sendall(part)
                        answer = s.recv(65536)
                        self.assertTrue(answer.startswith(b"HTTP/1.1 408"), answer)
                        self.assertIn(b"Connection: close", answer)

    def test_a_sweep_past_its_deadline_is_cancelled(self):
        for path, table in [("/api/sweep", LONG_SWEEP), ("/api/batch", LONG_BATCH)]:
            with self.subTest(path=path), Server(TRUV, "--deadline", "1", *UNBOUNDED) as server:
                c = server.connection()
                status, headers, body = request(c, "POST", path, table)
                self.assertEqual(status, 503, body[:200])
                self.assertEqual(headers["Retry-After"], "1")
                self.assertIn("deadline", json.loads(body)["error"])
                # Its one thread is free again for the next request.
                status, _, body = request(c, "POST", "/api/calculate", {"deck": REFERENCE})
                self.assertEqual(status, 200)
                c.close()

    def test_a_client_that_goes_away_cancels_its_sweep(self):
        with Server(TRUV, "--log", "--deadline", "600", *UNBOUNDED) as server:
            s = socket.create_connection((server.host, server.port), timeout=30)
            body = json.dumps(LONG_SWEEP).encode()
            s.sendall(raw_request(server, "POST", "/api/sweep", ["Content-Type: application/json"],
                                  body, close=False))
            time.sleep(0.3)
            s.close()
            # Cancelled between two runs, long before its ten thousand runs.
            self.assertTrue(wait_for(lambda: b"POST /api/sweep 499 0 " in server.errors_so_far()),
                            server.errors_so_far())
            c = server.connection()
            self.assertEqual(request(c, "POST", "/api/calculate", {"deck": REFERENCE})[0], 200)
            c.close()

    def test_sigterm_during_a_long_sweep_stops_within_its_deadline(self):
        with Server(TRUV, "--deadline", "600", *UNBOUNDED) as server:
            c = server.connection()
            answers = []
            t = threading.Thread(target=lambda: answers.append(
                request(c, "POST", "/api/sweep", LONG_SWEEP)))
            t.start()
            time.sleep(0.5)
            server.process.send_signal(signal.SIGTERM)
            # The stop has two seconds; a little more for a loaded machine.
            self.assertEqual(server.process.wait(timeout=5), 0)
            t.join(timeout=30)
            status, headers, body = answers[0]
            self.assertEqual(status, 503)
            self.assertIn("stopping", json.loads(body)["error"])
            self.assertIn("Connection", headers)
            c.close()

    def test_a_long_table_streams_and_a_client_that_does_not_read_holds_little(self):
        sweep = {"deck": REFERENCE, "sweeps": ["PHL=10:62.34:0.01"]}
        expected = PROGRAM.sweep(REFERENCE, sweep["sweeps"], None)
        self.assertGreater(len(expected), 5_000_000)
        with contextlib.closing(SERVER.connection()) as c:
            status, headers, body = request(c, "POST", "/api/sweep", sweep)
            self.assertEqual(status, 200)
            self.assertEqual(headers["Transfer-Encoding"], "chunked")
            self.assertEqual(body, expected)
            # The same table as a batch streams as well.
            values = ["%.2f" % (10 + i / 100) for i in range(5235)]
            batch = {"deck": REFERENCE, "rows": [{"PHL": v} for v in values]}
            status, headers, body = request(c, "POST", "/api/batch", batch)
            self.assertEqual(status, 200)
            self.assertEqual(headers["Transfer-Encoding"], "chunked")
            self.assertEqual(body, PROGRAM.batch(REFERENCE, "PHL\n" + "\n".join(values) + "\n"))
            self.assertEqual(body, expected)
        with Server(TRUV, "--deadline", "2") as server:
            c = server.connection()
            # A client that reads nothing: the table is made only as far as
            # the server's buffer and the network's hold it, and cut off at
            # the deadline.
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.settimeout(30)
            s.connect((server.host, server.port))
            s.sendall(raw_request(server, "POST", "/api/sweep", ["Content-Type: application/json"],
                                  json.dumps(sweep).encode()))
            time.sleep(3)
            # Meanwhile, and after, others are answered.
            self.assertEqual(request(c, "GET", "/healthz")[0], 200)
            got = b""
            while True:
                part = s.recv(1 << 20)
                if not part:
                    break
                got += part
            s.close()
            self.assertTrue(got.startswith(b"HTTP/1.1 200"))
            self.assertLess(len(got), len(expected) // 2)
            self.assertFalse(got.endswith(b"\r\n0\r\n\r\n"))
            c.close()

    def test_a_full_queue_is_answered_503_at_once(self):
        with Server(TRUV, "--deadline", "600", "--queue", "4", *UNBOUNDED) as server:
            # One thread and a queue of four: six sweeps find room for four
            # waiting and one running, or for four alone while the thread
            # has not yet taken the first.
            conns = [server.connection() for _ in range(6)]
            for c in conns:
                c.request("POST", "/api/sweep", body=json.dumps(LONG_SWEEP),
                          headers={"Content-Type": "application/json"})
            # Those without room are answered at once, the others not.
            ready, _, _ = select.select([c.sock for c in conns], [], [], 30)
            time.sleep(1)
            ready, _, _ = select.select([c.sock for c in conns], [], [], 0)
            self.assertIn(len(ready), (1, 2))
            answers = [next(c for c in conns if c.sock is r).getresponse() for r in ready]
            self.assertEqual([a.status for a in answers], [503] * len(answers))
            busy = answers[0]
            self.assertEqual(busy.getheader("Retry-After"), "1")
            self.assertIn("busy", json.loads(busy.read())["error"])
            # Reads and writes do not wait for the calculations.
            with contextlib.closing(server.connection()) as c:
                self.assertEqual(request(c, "GET", "/healthz")[0], 200)
            for c in conns:
                c.close()


class Clients(unittest.TestCase):
    """Slow and idle clients are shed; an honest one is answered."""

    def test_slow_and_idle_clients_do_not_lock_out_an_honest_one(self):
        with Server(TRUV, "--max-connections", "16") as server:
            held = []
            try:
                # Idle keep-alive connections, and connections that send a
                # byte of their head now and then, many more than the cap.
                for k in range(24):
                    s = socket.create_connection((server.host, server.port), timeout=30)
                    if k % 2:
                        s.sendall(raw_request(server, "GET", "/healthz", close=False))
                        s.recv(65536)
                    else:
                        s.sendall(b"G")
                    held.append(s)
                time.sleep(1.2)
                for s in held:
                    with contextlib.suppress(OSError):
                        s.sendall(b"E")
                for _ in range(5):
                    c = server.connection()
                    status, _, body = request(c, "POST", "/api/calculate", {"deck": REFERENCE})
                    self.assertEqual(status, 200, body[:200])
                    c.close()
            finally:
                for s in held:
                    s.close()

    def test_out_of_descriptors_idle_connections_make_room(self):
        # 64 descriptors: the cap comes from them, far below 512, and more
        # idle connections wait than the server can hold.
        with Server(TRUV, "--threads", "1", files=64) as server:
            held = []
            try:
                for _ in range(100):
                    s = socket.create_connection((server.host, server.port), timeout=30)
                    s.sendall(raw_request(server, "GET", "/healthz", close=False))
                    held.append(s)
                for _ in range(5):
                    c = server.connection()
                    status, _, body = request(c, "POST", "/api/calculate", {"deck": REFERENCE})
                    self.assertEqual(status, 200, body[:200])
                    c.close()
            finally:
                for s in held:
                    s.close()

    def test_beyond_the_cap_the_503_is_received_whole(self):
        # From one address at most an eighth of the connections, at least 8:
        # eight busy with long sweeps (none to shed), and a ninth.
        with Server(TRUV, "--max-connections", "16", "--queue", "8", "--deadline", "600",
                    *UNBOUNDED) as server:
            held = [socket.create_connection((server.host, server.port), timeout=30) for _ in range(8)]
            for s in held:
                s.sendall(raw_request(server, "POST", "/api/sweep", ["Content-Type: application/json"],
                                      json.dumps(LONG_SWEEP).encode(), close=False))
            time.sleep(1)
            answer = exchange(server, raw_request(server, "GET", "/healthz"))
            self.assertTrue(answer.startswith(b"HTTP/1.1 503"), answer)
            self.assertIn(b"Retry-After: 1\r\n", answer)
            self.assertTrue(answer.endswith(b"}\n"), answer)
            for s in held:
                s.close()

    def test_access_log(self):
        with Server(TRUV, "--log") as server:
            c = server.connection()
            request(c, "GET", "/healthz")
            request(c, "POST", "/api/calculate", {"deck": 5})
            request(c, "GET", "/nowhere")
            c.close()
            status, _ = server.stop()
            lines = server.errors.decode().splitlines()
            self.assertEqual([line.split()[:4] for line in lines],
                             [["GET", "/healthz", "200", "17"],
                              ["POST", "/api/calculate", "400"] + lines[1].split()[3:4],
                              ["GET", "/nowhere", "404"] + lines[2].split()[3:4]])
            for line in lines:
                self.assertRegex(line, r"^\S+ \S+ \d{3} \d+ \d+$")


class CommandLine(unittest.TestCase):
    def test_usage_errors_and_address(self):
        import subprocess
        for args, words in [(["--port", "70000"], "--port"), (["--host", "example.org"], "numeric"),
                            (["--bogus"], "unknown argument")]:
            with self.subTest(args=args):
                p = subprocess.run([TRUV, "serve", *args], capture_output=True, timeout=30)
                self.assertNotEqual(p.returncode, 0)
                self.assertIn(words, p.stderr.decode())
        p = subprocess.run([TRUV, "serve", "--help"], capture_output=True, timeout=30)
        self.assertEqual(p.returncode, 0)
        self.assertIn(b"--host", p.stdout)
        self.assertIn(b"serve", subprocess.run([TRUV, "--help"], capture_output=True).stdout)
        # Any other address than loopback only when asked for, and with a warning.
        p = subprocess.run([TRUV, "serve", "--host", "0.0.0.0", "--port", "0"], capture_output=True,
                           timeout=30)
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"--serve-others", p.stderr)
        with Server(TRUV, "--host", "0.0.0.0", "--serve-others") as server:
            self.assertIn("http://0.0.0.0:", server.url)
            server.stop()
            self.assertIn(b"anyone", server.errors)
        with Server(TRUV) as server:
            self.assertTrue(server.url.startswith("http://127.0.0.1:"))
            server.stop()
            self.assertEqual(server.errors, b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
