"""Progress of a long run on one terminal line: what is being done, the share of the play done,
the time so far and the time left (a line every few seconds when the output is not a terminal)."""

import sys
import threading
import time


class Progress:
    def __init__(self, total, prefix="balance"):
        self.prefix = prefix
        self.total = max(total, 1e-9)
        self.done = 0.0
        self.stage = ""
        self.start = time.monotonic()
        self.lock = threading.Lock()
        self.tty = sys.stderr.isatty()
        self.last = 0.0

    def set_stage(self, text):
        with self.lock:
            self.stage = text
            self._show(force=True)

    def add_work(self, weight):
        """More work than planned (a search that had to look further)."""
        with self.lock:
            self.total += weight

    def step(self, weight, stage=None):
        with self.lock:
            self.done += weight
            if stage is not None:
                self.stage = stage
            self._show()

    def _show(self, force=False):
        now = time.monotonic()
        if not force and not self.tty and now - self.last < 5:
            return
        self.last = now
        elapsed = now - self.start
        share = min(self.done / self.total, 1.0)
        left = elapsed * (1 - share) / share if share > 0 else float("nan")
        text = (f"{self.prefix}: {self.stage + ', ' if self.stage else ''}{100 * share:.0f} % of the play, "
                f"{elapsed:.0f} s so far, " + (f"about {left:.0f} s left" if left == left else "time left not known yet"))
        sys.stderr.write(("\r" + text + "\033[K") if self.tty else text + "\n")
        sys.stderr.flush()

    def close(self):
        with self.lock:
            self._show(force=True)
            if self.tty:
                sys.stderr.write("\n")
