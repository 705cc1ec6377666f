"""The progress line of a run from Python: rewritten in place on ``sys.stderr`` (a
carriage return before each, which a terminal and a notebook's output both honour), a
newline after the final one."""

import sys
import time


class ProgressLine:
    """Called by the run with (done, total) a few times a second; ``finish`` writes the
    last line."""

    def __init__(self, what, unit):
        self._what = what
        self._unit = unit
        self._start = time.monotonic()
        self._total = None
        self._width = 0

    def _rate(self, done):
        elapsed = time.monotonic() - self._start
        if elapsed <= 0:
            return ""
        rate = done / elapsed
        if rate >= 1e6:
            return f", {rate / 1e6:.1f} M {self._unit}/s"
        return f", {rate:.0f} {self._unit}/s"

    def _write(self, done, end):
        text = f"{self._what}: {done} / {self._total} {self._unit}{self._rate(done)}"
        padding = " " * max(0, self._width - len(text))
        self._width = len(text)
        stream = sys.stderr
        stream.write("\r" + text + padding + end)
        stream.flush()

    def __call__(self, done, total):
        self._total = total
        self._write(done, "")

    def finish(self, total):
        """The final line, with every unit done."""
        self._total = total
        self._write(total, "\n")
