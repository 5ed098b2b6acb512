"""Starting `truv serve` for a test and asking the program for what it writes.

Shared by the HTTP tests and the browser test.
"""

import http.client
import json
import os
import re
import resource
import subprocess
import tempfile
import threading
import urllib.parse


class Server:
    """`truv serve --port 0` on loopback, stopped with SIGTERM at the end."""

    def __init__(self, truv, *args, files=None):
        """`files`: the limit of open descriptors of the server, when given."""
        def limit():
            if files is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
        self.process = subprocess.Popen([truv, "serve", "--port", "0", *args],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=limit)
        line = self.process.stdout.readline().decode()
        match = re.search(r"(http://[^ ]+/)", line)
        if not match:
            self.process.kill()
            raise RuntimeError("the server did not start: %r %r" %
                               (line, self.process.stderr.read()))
        self.url = match.group(1)
        parts = urllib.parse.urlsplit(self.url)
        self.host, self.port = parts.hostname, parts.port
        # Drain standard error, so that warnings can never block the server.
        self.errors = b""
        self._reader = threading.Thread(target=self._read_errors, daemon=True)
        self._reader.start()

    def _read_errors(self):
        chunks = []
        for line in iter(self.process.stderr.readline, b""):
            chunks.append(line)
            self._errors_so_far = b"".join(chunks)
        self.errors = b"".join(chunks)

    def errors_so_far(self):
        """Standard error up to now, while the server runs."""
        return getattr(self, "_errors_so_far", b"")

    def connection(self, timeout=30):
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout)

    def stop(self, timeout=30):
        """SIGTERM; the exit status and the rest of standard output."""
        self.process.terminate()
        self.process.wait(timeout=timeout)
        self._reader.join(timeout)
        return self.process.returncode, self.process.stdout.read().decode()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def request(connection, method, path, body=None, headers=None):
    """One request; (status, headers, body bytes)."""
    if isinstance(body, (dict, list)):
        body = json.dumps(body).encode()
    chunked = body is not None and not isinstance(body, (bytes, str))
    headers = dict(headers or {})
    if body is not None and not any(k.lower() == "content-type" for k in headers):
        headers["Content-Type"] = "application/json"
    connection.request(method, path, body=body, headers=headers, encode_chunked=chunked)
    response = connection.getresponse()
    return response.status, dict(response.getheaders()), response.read()


def without_source(document):
    """A JSON document of the program without the line that names the deck's source."""
    return re.sub(rb'\n    "source": "(?:[^"\\]|\\.)*",', b"", document, count=1)


class Program:
    """The program's own output for a deck (the CLI as a separate front end)."""

    def __init__(self, truv):
        self.truv = truv

    def run(self, args, deck_text):
        with tempfile.TemporaryDirectory() as tmp:
            deck = os.path.join(tmp, "in.deck")
            with open(deck, "wb") as f:
                f.write(deck_text.encode() if isinstance(deck_text, str) else deck_text)
            p = subprocess.run([self.truv, *args, deck], capture_output=True, cwd=tmp)
            return p.returncode, p.stdout, p.stderr

    def json(self, deck, sets=()):
        """The document of the deck, without the deck's source (a temporary
        file here), which only the command line knows."""
        args = ["--format", "json"]
        for s in sets:
            args += ["--set", s]
        return without_source(self.run(args, deck)[1])

    def report(self, deck, sets=()):
        args = []
        for s in sets:
            args += ["--set", s]
        return self.run(args, deck)[1]

    def svg(self, deck, sets=()):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "d.svg")
            args = ["--svg", path]
            for s in sets:
                args += ["--set", s]
            self.run(args, deck)
            with open(path, "rb") as f:
                return f.read()

    def sweep(self, deck, sweeps, columns=None):
        args = []
        for s in sweeps:
            args += ["--sweep", s]
        if columns:
            args += ["--columns", ",".join(columns)]
        return self.run(args, deck)[1]

    def batch(self, deck, table, columns=None, sets=()):
        """`truv --batch` of the CSV text `table` on `deck`: the table it writes."""
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "rows.csv")
            with open(path, "w") as f:
                f.write(table)
            args = ["--batch", path]
            if columns:
                args += ["--columns", ",".join(columns)]
            for s in sets:
                args += ["--set", s]
            return self.run(args, deck)[1]

    def pdf(self, deck, source, sets=()):
        """`truv --pdf` for the deck read from a file named `source`."""
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, source), "w") as f:
                f.write(deck)
            args = ["--pdf", "book.pdf"]
            for s in sets:
                args += ["--set", s]
            subprocess.run([self.truv, *args, source], capture_output=True, cwd=tmp, check=False)
            with open(os.path.join(tmp, "book.pdf"), "rb") as f:
                return f.read()
