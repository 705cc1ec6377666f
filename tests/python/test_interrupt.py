"""Ctrl-C during a long run: the run stops between two steps and Python sees
KeyboardInterrupt; the handler the interpreter had is back afterwards."""

import signal
import subprocess
import sys
import textwrap
import time

import pytest

# The child ignores SIGINT until the run catches it: the test sees from /proc when the
# run's own handler is in place and sends one signal then.
CHILD = textwrap.dedent(
    """
    import signal
    import pendula
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    print("ready", flush=True)
    try:
        {call}
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    print("restored" if signal.getsignal(signal.SIGINT) == signal.SIG_IGN else "lost", flush=True)
    """
)

CALLS = [
    "pendula.collect(store=2147483647, ignore=2147483647)",
    "pendula.sweep(vary={'drive_amplitude': (0, 1.5, 100000)}, store=2147483647, threads=2)",
]


def sigint_ignored(pid):
    """Whether process `pid` ignores SIGINT, from its status in /proc."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)))
    raise AssertionError("no SigIgn line")


@pytest.mark.parametrize("call", CALLS)
def test_sigint_stops_the_run_with_keyboard_interrupt(call):
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD.format(call=call)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline() == "ready\n"
        while sigint_ignored(child.pid):
            assert child.poll() is None, child.communicate()
            time.sleep(0.001)
        child.send_signal(signal.SIGINT)
        # Only a safety net for a run that never stops: the test waits for the exit.
        out, err = child.communicate(timeout=600)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    assert out == "interrupted\nrestored\n"
