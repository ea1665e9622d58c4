"""The Windows executables under Wine: installations under /tmp, which every Wine prefix reaches
as drive Z:; a program in a console in a tmux pane in text mode, its cells read back with `tmux
capture-pane` and keys arriving as console key events through `tmux send-keys`; unattended runs
with pipes for standard input and output."""

import contextlib
import itertools
import os
import pathlib
import shutil
import subprocess
import tempfile
import time


HERE = pathlib.Path(__file__).resolve().parents[2] / "scripts"
WINE_RUN = str(HERE / "wine-run")
WINE_AS_NOBODY = str(HERE / "wine-as-nobody")
WINE_PREFIX = pathlib.Path(os.environ.get("WINEPREFIX") or HERE.parent / "build/windows/wineprefix")


class Pane:
    """A Windows program in a console in an 80 x 25 tmux pane, for a `with` block: the pane goes
    at its end. `check` reports the checks the pane makes itself."""

    made = itertools.count()

    def __init__(self, check, program, directory, arguments=()):
        self.check = check
        # A server of its own, its socket in a folder of its own that goes with it: the last
        # pane's server may still be going down, and a server that ends leaves its socket.
        self.sockets = tempfile.mkdtemp(prefix="topic-export-tmux-")
        self.socket = os.path.join(self.sockets, "pane-%d" % next(Pane.made))
        self.done = pathlib.Path(tempfile.mktemp(prefix="exit", dir="/tmp"))
        command = " ".join(["cd", shell(str(directory)), "&&", shell(WINE_RUN), shell(program)]
                           + [shell(a) for a in arguments]
                           + ["; echo $? >", shell(str(self.done)), "; sleep 600"])
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "run",
                  "env LANG=C.UTF-8 sh -c " + shell(command))

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket] + list(arguments), check=True,
                              capture_output=True, text=True).stdout

    def rows(self):
        return self.tmux("capture-pane", "-p", "-t", "run").split("\n")[:25]

    def wait_for(self, text, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            if any(text in row for row in self.rows()):
                return True
            time.sleep(0.1)
        return False

    def wait_until(self, condition, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            if condition():
                return True
            time.sleep(0.1)
        return False

    def cursor(self):
        """The cursor's column and row, from 1."""
        x, y = self.tmux("display", "-p", "-t", "run", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def keys(self, *keys):
        for key in keys:
            self.tmux("send-keys", "-t", "run", key)
            time.sleep(0.05)

    def text(self, text):
        self.tmux("send-keys", "-t", "run", "-l", text)
        time.sleep(0.05)

    def answer(self, question, reply):
        """Waits for a question and types its reply and Enter."""
        self.check(self.wait_for(question.strip()), "the question " + question.strip())
        self.text(reply)
        self.keys("Enter")

    def exit_code(self, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            if self.done.exists() and self.done.read_text().strip():
                return int(self.done.read_text())
            time.sleep(0.1)
        return None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], check=False,
                       capture_output=True)
        shutil.rmtree(self.sockets, ignore_errors=True)
        self.done.unlink(missing_ok=True)


def shell(text):
    return "'" + text.replace("'", "'\\''") + "'"


def program_pid(name, directory):
    """The Wine process of a Windows program: its first argument names the executable, and it
    runs in the test's own directory (other runs of the same program may be under way)."""
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            first = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
            cwd = os.readlink(entry / "cwd")
        except OSError:
            continue
        if first.replace("\\", "/").endswith("/" + name) and cwd == str(directory):
            return int(entry.name)
    return None


class WineHost:
    """Wine as the host of a scenario whose checks `check` reports: its transcripts, its runs
    with pipes, its panes, and a full drive (a host of the failure matrix)."""

    drive = "Z:"

    def __init__(self, check):
        self.check = check

    def text(self, raw, what):
        """A text the Windows build wrote to a file or a pipe: in the ANSI code page, every line
        ended by CR LF; given back with LF alone for the checks."""
        text = raw.decode("cp1252", "replace")
        self.check("\n" not in text.replace("\r\n", ""), "CR LF line ends in " + what)
        return text.replace("\r\n", "\n")

    def run(self, program, installation, replies, as_nobody=False):
        """An unattended run with the replies on a pipe: its status and its transcript."""
        runner = WINE_AS_NOBODY if as_nobody else WINE_RUN
        result = subprocess.run(["setsid", "-w", runner, program], input=replies,
                                cwd=installation.start, capture_output=True, timeout=120)
        return result.returncode, self.text(result.stdout, "the transcript")

    def pane(self, program, directory, arguments=()):
        return Pane(self.check, program, directory, arguments)

    @contextlib.contextmanager
    def full_disk(self, installation):
        """A small volume as the start folder (nothing where none can be mounted here)."""
        volume = installation.root / "SMALL"
        volume.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(volume)],
                          capture_output=True).returncode != 0:
            yield None
            return
        try:
            installation.start = volume
            yield {}
        finally:
            subprocess.run(["umount", str(volume)], check=False)
