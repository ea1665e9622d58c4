"""The Windows executables end to end under Wine, each scenario a test: in a console (a tmux
pane), unattended from pipes and batch files, on a share, a full drive and in code pages.

    ctest --preset windows -R windows_end_to_end      # every scenario
    ctest --preset windows -R 'AConsole.test_export'  # one
"""

import itertools
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time

from morq.checks import Scenarios, built
from morq.expected import (FIRST_QUESTION, SECOND_QUESTION, THREE_ENTRIES, listing_of,
                           transcript_lines)
from morq.failures import run_failure_matrix
from morq.installation import Installation, dos
from morq.locations import step_locations
from morq.wine import HERE, WINE_PREFIX, WINE_RUN, WineHost, program_pid


# The PC screen's glyphs: code page 437's letters and symbols, and its pictures for the control
# bytes and 0x7F.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyphs(data):
    return "".join(LOW_GLYPHS[b] if b < 0x20 else "⌂" if b == 0x7F else bytes([b]).decode("cp437")
                   for b in data)


BATCH_FILE = HERE.parent / "doc" / "windows" / "nightly-listings.bat"


def executables():
    return [str(pathlib.Path(built(v)).resolve()) for v in ("TOPIC_EXPORT", "TOPIC_EXPORT_386")]


class WineScenarios(Scenarios):
    def setUp(self):
        self.wine = WineHost(self.check)


class AConsole(WineScenarios):
    """The programs in a console of their own."""

    def test_export_in_a_console(self):
        for program in executables():
            with Installation() as installation:
                with self.wine.pane(program, installation.start) as pane:
                    reply = dos(installation.morq)
                    pane.answer(FIRST_QUESTION, reply)
                    pane.answer(SECOND_QUESTION, "F")
                    code = pane.exit_code()
                    rows = [row.rstrip() for row in pane.rows()]
                    expected = transcript_lines(reply)
                    self.check(rows[:len(expected)] == expected,
                               "every row of the transcript: %r" % rows[:10])
                    self.check(all(row == "" for row in rows[len(expected):-1]),
                               "nothing else on the screen")
                    self.check(code == 0, "exit code 0 after the export (%r)" % code)
                    self.check(installation.listing() == listing_of(THREE_ENTRIES),
                               "the listing byte for byte (246 bytes)")

    def test_all_glyphs_in_a_console(self):
        program = executables()[0]
        every_byte = bytes(range(256)) + b" " * 8
        names = [every_byte[at:at + 12] for at in range(0, 264, 12)]
        with Installation(entries=[(name, b"glyphs") for name in names]) as installation:
            with self.wine.pane(program, installation.start) as pane:
                pane.answer(FIRST_QUESTION, dos(installation.morq))
                pane.answer(SECOND_QUESTION, "F")
                self.check(pane.exit_code() == 0, "the export of every glyph ends with 0")
                rows = pane.tmux("capture-pane", "-p", "-t", "run", "-S", "-40").split("\n")
                shown = [row for row in rows if row.startswith("File   ")]
                expected = [("File          " + glyphs(name) + "   exported").rstrip()
                            for name in names]
                self.check([row.rstrip() for row in shown] == expected,
                           "all 256 glyphs read back from the console's cells: %r"
                           % [r for r, e in zip(shown, expected) if r.rstrip() != e][:2])

    def test_editing_keys_in_a_console(self):
        program = executables()[0]
        with Installation(topics=((b"UMLAUT", b"\x8e"),)) as installation:  # the topic letter Ä
            with self.wine.pane(program, installation.start) as pane:
                reply = dos(installation.morq)
                self.check(pane.wait_for(FIRST_QUESTION.strip()), "the first question")
                # Esc erases the whole reply, Backspace the last character.
                pane.text("WRONG")
                self.check(pane.wait_for(FIRST_QUESTION + "WRONG"), "the reply echoed before Esc")
                # The console's cursor follows the typed cells.
                after_reply = (len(FIRST_QUESTION) + 6, 1)
                self.check(pane.wait_until(lambda: pane.cursor() == after_reply, 5),
                           "the cursor after the typed reply: %r" % (pane.cursor(),))
                # Wine's console tells a lone Esc from Alt with a key by the pauses around it: a
                # typist's pause, then the erase is waited for as the screen shows it.
                time.sleep(0.5)
                pane.keys("Escape")
                erased = FIRST_QUESTION.rstrip()
                self.check(pane.wait_until(lambda: pane.rows()[0].rstrip() == erased),
                           "Esc erased the reply")
                time.sleep(0.5)
                pane.text(reply + "X")
                pane.keys("BSpace", "Enter")
                self.check(pane.wait_for(SECOND_QUESTION.strip()),
                           "the second question after the edits")
                # An accented letter, then a key without a character (a NUL, shown as a blank).
                pane.text("ä")
                pane.keys("F1", "Enter")
                code = pane.exit_code()
                rows = [row.rstrip() for row in pane.rows()]
                self.check(rows[0] == FIRST_QUESTION + reply,
                           "Esc and Backspace edited the reply: %r" % rows[0])
                self.check(rows[2] == SECOND_QUESTION + "ä",
                           "the accented letter echoed: %r" % rows[2])
                self.check(code == 0
                           and installation.listing("UMLAUT") == listing_of(THREE_ENTRIES),
                           "ä selected the topic Ä")

    def test_break_at_the_second_question(self):
        program = executables()[0]
        with Installation() as installation:
            with self.wine.pane(program, installation.start) as pane:
                pane.answer(FIRST_QUESTION, dos(installation.morq))
                self.check(pane.wait_for(SECOND_QUESTION.strip()), "the second question")
                # Wine cannot deliver Ctrl+Break: a CTRL_C_EVENT from outside stands in for it.
                pid = program_pid(pathlib.Path(program).name, installation.start)
                self.check(pid is not None, "the program's process")
                if pid:
                    os.kill(pid, 2)
                code = pane.exit_code()
                rows = [row.rstrip() for row in pane.rows()]
                self.check(code == 0, "the break end gives exit code 0 (%r)" % code)
                self.check(not any("Error" in row for row in rows), "the break end shows nothing")
                self.check(installation.listing() is None, "nothing exported")

    def test_break_during_a_long_export(self):
        """A break in the middle of the largest topic is taken where the export shows its progress,
        every progress line on the screen whole; last night's listing stays as it was, whole, and
        the new file beside it goes."""
        program = executables()[0]
        entries = 32767
        listed = [(b"F%07d.ZIP" % n, b"Entry %d" % n) for n in range(entries)]
        with Installation(entries=listed) as installation:
            (installation.start / "FILES.BBS").write_bytes(b"last night\r\n")
            with self.wine.pane(program, installation.start) as pane:
                pane.answer(FIRST_QUESTION, dos(installation.morq))
                pane.answer(SECOND_QUESTION, "F")
                self.check(pane.wait_until(lambda: len(installation.written()) >= 500 * 82, 60),
                           "the export is under way")
                pid = program_pid(pathlib.Path(program).name, installation.start)
                self.check(pid is not None, "the program's process")
                if pid:
                    os.kill(pid, 2)  # Wine's CTRL_C_EVENT, which stands in for Ctrl+Break
                code = pane.exit_code(60)
                self.check(code == 0, "the break end gives exit code 0 (%r)" % code)
                rows = [row for row in pane.rows() if row.startswith("File          F")]
                shown = [int(row[15:22]) for row in rows]
                self.check(bool(shown) and shown[-1] + 1 < entries,
                           "the break came before the end: %r"
                           % shown[-1:])
                self.check(all(row.rstrip().endswith("exported") for row in rows),
                           "every progress line is whole")
                self.check(installation.listing() == b"last night\r\n"
                           and not installation.leftovers(),
                           "last night's listing stays whole, and nothing else is left (%r)"
                           % installation.leftovers())

    def test_console_unit_tests(self):
        # The tests that need a console of their own run in a pane.
        unit_tests = str(pathlib.Path(built("TOPIC_EXPORT_UNIT_TESTS")).resolve())
        with tempfile.TemporaryDirectory(prefix="tu", dir="/tmp") as directory:
            report = pathlib.Path(directory) / "report.txt"
            with self.wine.pane(unit_tests, directory,
                                ["--gtest_filter=ConsoleKeys.*:WindowsConsole.*",
                                 "--gtest_output=xml:" + dos(report)]) as pane:
                code = pane.exit_code(60)
                text = report.read_text() if report.exists() else ""
                self.check(code == 0, "the console's unit tests pass in a console (%r)" % code)
                self.check(bool(text) and "<skipped" not in text,
                           "none of them is skipped for want of a console")

    def test_unattended_into_a_console(self):
        """--unattended with standard output the console: the transcript shows the console's own
        characters under every code page."""
        program = executables()[0]
        entries = [(b"M\x9aLLER.ZIP", b"umlaut"), (b"\x80AF\x90.TXT", b"cedilla")]
        for code_page in (437, 850, 1252, 65001):
            with Installation(entries=entries) as installation:
                (installation.start / "replies.txt").write_bytes(
                    (dos(installation.morq) + "\r\nF\r\n").encode())
                command = "chcp %d >nul & %s --unattended < replies.txt" % (code_page, dos(program))
                with self.wine.pane("cmd", installation.start, ["/c", command]) as pane:
                    self.check(pane.exit_code(60) == 0,
                               "the run into a console under %d ends" % code_page)
                    rows = [row.rstrip() for row in pane.rows()]
                    self.check("File          M\u00dcLLER.ZIP     exported" in rows
                               and "File          \u00c7AF\u00c9.TXT       exported" in rows,
                               "the console shows M\u00dcLLER.ZIP and \u00c7AF\u00c9.TXT under %d: "
                               "%r" % (code_page, rows[3:8]))


class Unattended(WineScenarios):
    """The programs with pipes, batch files, shares and drives of Windows."""

    def test_failures_unattended(self):
        for program, deliverable in zip(executables(), ("topic-export", "topic-export-386")):
            run_failure_matrix(self, self.wine, program, deliverable)

    def test_export_unattended(self):
        for program in executables():
            with Installation() as installation:
                # No manual page on Windows: the usage points to the README beside the program.
                result = subprocess.run(["setsid", "-w", WINE_RUN, program, "--help"],
                                        cwd=installation.start, capture_output=True, timeout=120)
                usage = self.wine.text(result.stdout, "the usage")
                self.check(result.returncode == 0
                           and usage.endswith("\nSee README.md beside the program.\n"),
                           "--help ends by pointing to the README: %r" % usage[-80:])
                # A start folder that cannot be entered is the program's own report at its first
                # step.
                result = subprocess.run(["setsid", "-w", WINE_RUN, program,
                                         "--directory=Z:\\NOWHERE\\BBS"],
                                        input=b"C:\\MORQ\r\nF\r\n", cwd=installation.start,
                                        capture_output=True, timeout=120)
                report = self.wine.text(result.stdout, "the transcript")
                self.check(result.returncode == 76 and report == "\nError 76 at pgm-ctr: 243\n",
                           "--directory with a missing folder: 76 and its report (%r, %r)"
                           % (result.returncode, report))
                reply = dos(installation.morq)
                code, output = self.wine.run(program, installation, (reply + "\r\nF\r\n").encode())
                self.check(code == 0, "the unattended export ends with 0 (%r)" % code)
                self.check(output == "\n".join(transcript_lines(reply)) + "\n",
                           "the unattended transcript on standard output: %r" % output[:80])
                self.check(installation.listing() == listing_of(THREE_ENTRIES),
                           "the unattended listing")

    def test_unattended_from_a_batch_file(self):
        """A nightly batch file in a console: --unattended keeps the program off the console."""
        program = executables()[0]
        with Installation() as installation:
            (installation.start / "replies.txt").write_bytes(b"Z:\\tmp\\NOWHERE\r\nF\r\n")
            (installation.start / "nightly.bat").write_bytes(
                ("@echo off\r\n" + dos(program) + " --unattended < replies.txt > log.txt\r\n"
                 "echo status %errorlevel%\r\n").encode())
            with self.wine.pane("cmd", installation.start, ["/c", "nightly.bat"]) as pane:
                self.check(pane.wait_for("status 76"), "the batch file sees the failure number: %r"
                           % pane.rows()[:3])
                self.check(pane.exit_code() is not None, "cmd ends")
                rows = [row.rstrip() for row in pane.rows() if row.strip()]
                self.check(rows == ["status 76"],
                           "nothing but the batch file's line on the console: %r" % rows)
                log = self.wine.text((installation.start / "log.txt").read_bytes(), "the log")
                missing = step_locations("topic-export")["open_paths_file"]
                self.check(log.endswith("Error 76 at pgm-ctr: %d\n" % missing),
                           "the transcript in the log: %r" % log)

    def test_nightly_batch_file(self):
        """The batch file the zip ships, with the program beside it, through cmd /c as the Task
        Scheduler runs it: after a failure report its exit code is the failure number and the
        report shows; a Ctrl+C in the middle of an export ends it with 130, one line on standard
        error that says how far the export got, and a listing of whole lines."""
        program = executables()[0]
        entries = 32767
        listed = [(b"F%07d.ZIP" % n, b"Entry %d" % n) for n in range(entries)]
        for replies, failing in ((b"Z:\\tmp\\NOWHERE\r\nF\r\n", True), (None, False)):
            with Installation(entries=None if failing else listed) as installation:
                shutil.copy(BATCH_FILE, installation.start)
                shutil.copy(program, installation.start / "topic-export.exe")
                (installation.start / "replies.txt").write_bytes(
                    replies or (dos(installation.morq) + "\r\nF\r\n").encode())
                if not failing:
                    (installation.start / "FILES.BBS").write_bytes(b"last night\r\n")
                with self.wine.pane("cmd", installation.start,
                                    ["/c", "nightly-listings.bat"]) as pane:
                    if failing:
                        code = pane.exit_code(60)
                        self.check(code == 76,
                                   "the batch file's exit code is the failure number (%r)" % code)
                        self.check(pane.wait_for("Error 76 at pgm-ctr: 363"),
                                   "the report shows after a failure: %r" % pane.rows()[:4])
                        continue
                    self.check(pane.wait_until(lambda: len(installation.written()) >= 500 * 82, 60),
                               "the nightly export is under way")
                    pid = program_pid("topic-export.exe", installation.start)
                    self.check(pid is not None, "the program's process")
                    if pid:
                        os.kill(pid, 2)  # Wine's CTRL_C_EVENT
                    code = pane.exit_code(60)
                    self.check(code == 130, "a Ctrl+C ending gives 130 (%r)" % code)
                    log = self.wine.text((installation.start / "topic-export.log").read_bytes(),
                                         "the log")
                    said = re.search(r"topic-export: ended by CTRL_C_EVENT while exporting FILES: "
                                     r"(\d+) of %d listing lines written$" % entries, log.rstrip())
                    self.check(said is not None, "the line ends the log: %r" % log[-120:])
                    shown = " ".join(row.strip() for row in pane.rows() if row.strip())
                    self.check(said is not None and shown.endswith(said.group(0)),
                               "the log shown after the ending: %r" % shown[-120:])
                    self.check(said is not None and 0 < int(said.group(1)) < entries,
                               "the line tells how far the export got")
                    self.check(installation.listing() == b"last night\r\n"
                               and not installation.leftovers(),
                               "last night's listing stays whole, and nothing else is left")

    def test_nightly_batch_file_without_its_replies(self):
        """The batch file with no replies.txt beside it: 1, and a log line of its own that the
        console shows too, so that the Task Scheduler's Last Run Result tells the failure."""
        program = executables()[0]
        with Installation() as installation:
            shutil.copy(BATCH_FILE, installation.start)
            shutil.copy(program, installation.start / "topic-export.exe")
            with self.wine.pane("cmd", installation.start, ["/c", "nightly-listings.bat"]) as pane:
                code = pane.exit_code(60)
                self.check(code == 1,
                           "without its replies file the batch file ends with 1 (%r)" % code)
                log = self.wine.text((installation.start / "topic-export.log").read_bytes(),
                                     "the log")
                self.check(log.startswith("nightly-listings.bat: ")
                           and log.rstrip().endswith("replies.txt is missing or cannot be read"),
                           "the log says why: %r" % log)
                # Wrapped rows rejoined.
                shown = "".join("".join(row.split()) for row in pane.rows())
                self.check("replies.txtismissingorcannotberead" in shown,
                           "the console shows it: %r" % shown)
                self.check(installation.listing() is None, "nothing was exported")

    def test_replies_files_from_windows_editors(self):
        """Replies naming a folder with é, as Notepad (UTF-8, with and without its mark) and
        Windows PowerShell (UTF-16 LE) write them: the export runs, and nothing is created outside
        the installation and the start folder."""
        program = executables()[0]
        reply = None
        encodings = (("UTF-8", lambda t: t.encode("utf-8")),
                     ("UTF-8 with its mark", lambda t: b"\xef\xbb\xbf" + t.encode("utf-8")),
                     ("UTF-16 LE", lambda t: b"\xff\xfe" + t.encode("utf-16-le")))
        # Notepad leaves the last line without its line end unless the user ends it.
        for (name, encode), last_line_end in itertools.product(encodings, ("\r\n", "")):
            name += "" if last_line_end else ", the last line without its line end"
            with Installation() as installation:
                (installation.root / "R\u00e9").symlink_to(installation.morq)
                reply = dos(installation.root / "R\u00e9")
                replies_file = installation.start / "replies.txt"
                replies_file.write_bytes(encode(reply + "\r\nF" + last_line_end))
                before = set(installation.root.iterdir())
                with open(installation.start / "replies.txt", "rb") as replies:
                    result = subprocess.run(["setsid", "-w", WINE_RUN, program, "--unattended"],
                                            stdin=replies, cwd=installation.start,
                                            capture_output=True, timeout=120)
                self.check(result.returncode == 0
                           and installation.listing() == listing_of(THREE_ENTRIES),
                           "a replies file in %s names the folder with \u00e9 (%r)"
                           % (name, result.returncode))
                created = sorted(p.name for p in set(installation.root.iterdir()) - before)
                started = sorted(p.name for p in installation.start.iterdir())
                self.check(created == [] and started == ["FILES.BBS", "replies.txt"],
                           "nothing created outside the installation (%r, %r)" % (created, started))

    def test_standard_output_on_a_full_drive(self):
        """The transcript redirected to a drive that fills: status 1, a line that names the error,
        and the export run to its end; --help there too."""
        program = executables()[0]
        entries = [(b"FILE%04d.ZIP" % n, b"entry %d" % n) for n in range(600)]
        with Installation(entries=entries) as installation:
            volume = installation.root / "SMALL"
            volume.mkdir()
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(volume)],
                              capture_output=True).returncode != 0:
                print("skip   no small volume can be mounted here")
                return
            try:
                for arguments, replies in (([], (dos(installation.morq) + "\nF\n").encode()),
                                           (["--help"], b"")):
                    for old in volume.iterdir():
                        old.unlink()
                    with open(volume / "filler", "wb") as filler:
                        filler.write(b"x" * (15 * 1024 if arguments else 0))
                    with open(volume / "log.txt", "wb") as log:
                        result = subprocess.run(["setsid", "-w", WINE_RUN, program] + arguments,
                                                input=replies, cwd=installation.start, stdout=log,
                                                stderr=subprocess.PIPE, timeout=120)
                    error = self.wine.text(result.stderr, "standard error")
                    self.check(result.returncode == 1, "status 1 when standard output fills %r (%r)"
                               % (arguments, result.returncode))
                    self.check(error.startswith("topic-export: ") and "standard output" in error,
                               "the line on standard error %r: %r" % (arguments, error))
                    if not arguments:
                        self.check(installation.listing() == listing_of(entries),
                                   "the export ran to its end")
            finally:
                subprocess.run(["umount", str(volume)], check=False)

    def test_on_a_network_share(self):
        """The installation, its data directory and the start folder on a network share: the
        prefix's dosdevices/unc/server/bbs is the installation's root, \\\\SERVER\\BBS to
        Windows."""
        for program in executables():
            share = "\\\\SERVER\\BBS"
            with Installation(data=share + "\\MORQ\\DATA") as installation:
                server = WINE_PREFIX / "dosdevices" / "unc" / "server"
                server.mkdir(parents=True, exist_ok=True)
                link = server / "bbs"
                if link.is_symlink():
                    link.unlink()
                link.symlink_to(installation.root)
                # Where a start folder without a drive letter once put its listings.
                stray = WINE_PREFIX / "drive_c" / "FILES.BBS"
                stray.unlink(missing_ok=True)
                reply = share + "\\MORQ"
                try:
                    # Wine takes up a new share when it next looks at its devices: wait until it
                    # sees it.
                    deadline = time.time() + 30
                    seen = False
                    while not seen and time.time() < deadline:
                        seen = subprocess.run(
                            [WINE_RUN, "cmd", "/c",
                             "if exist " + share + "\\MORQ\\syspaths.cfg (exit 0) else (exit 1)"],
                            capture_output=True, timeout=60).returncode == 0
                        if not seen:
                            time.sleep(0.2)
                    self.check(seen, "Wine sees the share within 30 s")
                    result = subprocess.run(
                        ["setsid", "-w", WINE_RUN, "cmd", "/c",
                         "cd /d " + share + "\\START && " + dos(program)],
                        input=(reply + "\r\nF\r\n").encode(), cwd=installation.start,
                        capture_output=True, timeout=120)
                    output = self.wine.text(result.stdout, "the transcript on a share")
                    error = result.stderr.decode("cp1252", "replace")[-200:]
                    self.check(result.returncode == 0, "the export on a share ends with 0 (%r, %r)"
                               % (result.returncode, error))
                    self.check(output == "\n".join(transcript_lines(reply)) + "\n",
                               "the transcript of the export on a share: %r" % output[:80])
                    self.check(installation.listing() == listing_of(THREE_ENTRIES),
                               "the listing in the start folder on the share")
                    self.check(not stray.exists(), "no listing in C:\\")
                finally:
                    link.unlink()

    def test_settings_and_replies_files(self):
        """--settings and --replies as the Linux service uses them: the settings name the start
        folder, the replies come from their file; a replies file that is missing ends the run with
        4 and one line naming it."""
        program = executables()[0]
        with Installation() as installation:
            settings = installation.root / "morq.conf"
            settings.write_text("TOPIC_EXPORT_START=%s\n" % dos(installation.start))
            replies = installation.root / "morq.replies"
            replies.write_bytes((dos(installation.morq) + "\r\nF\r\n").encode())
            for given, code_wanted in ((replies, 0), (installation.root / "gone.replies", 4)):
                result = subprocess.run(["setsid", "-w", WINE_RUN, program,
                                         "--settings=" + dos(settings), "--replies=" + dos(given)],
                                        input=b"", cwd=installation.root,
                                        capture_output=True, timeout=120)
                if code_wanted == 0:
                    self.check(result.returncode == 0
                               and installation.listing() == listing_of(THREE_ENTRIES),
                               "the settings' start folder gets the listing (%r)"
                               % result.returncode)
                else:
                    error = self.wine.text(result.stderr, "standard error")
                    self.check(result.returncode == 4 and "gone.replies" in error,
                               "a missing replies file: 4 and its name (%r, %r)"
                               % (result.returncode, error))

    def test_a_start_folder_that_cannot_be_entered(self):
        """-C with a folder that cannot be entered, whatever the cause (missing, on a drive that
        does not exist, a file): the run's own report at its first step, 76 at 243, as on
        Linux."""
        program = executables()[0]
        with Installation() as installation:
            (installation.root / "A-FILE").write_bytes(b"")
            for folder in (dos(installation.root / "MISSING"), "Q:\\NOWHERE",
                           dos(installation.root / "A-FILE")):
                result = subprocess.run(["setsid", "-w", WINE_RUN, program, "--unattended", "-C",
                                         folder],
                                        input=b"", cwd=installation.start, capture_output=True,
                                        timeout=120)
                output = self.wine.text(result.stdout, "the transcript")
                self.check(result.returncode == 76
                           and output.endswith("Error 76 at pgm-ctr: 243\n"),
                           "-C %s: 76 at 243 (%r, %r)" % (folder, result.returncode, output[-40:]))
