"""The Linux executables of another machine (arm64, armhf, s390x) end to end under Debian's
user-mode emulator, unattended as a nightly event runs them: the replies on a pipe, the
transcript from standard output, the status. The installations are written here, byte by byte.

    ctest --preset arm64 -R emulated_end_to_end          # every scenario
    ctest --preset arm64 -R 'test_export_byte_for_byte'  # one
"""

import os
import pathlib
import pwd
import resource
import shutil
import subprocess
import tempfile

from morq.checks import Scenarios, built, check
from morq.records import (THREE_ENTRIES, failure_locations, file_entry, listing_of, paths_record,
                          topic_row, transcript_lines)


class Installation:
    """Drive C: is ROOT; ROOT/MORQ holds the record files, ROOT/START is where the program starts."""

    def __init__(self, entries=THREE_ENTRIES, data="C:\\MORQ\\DATA"):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="te", dir="/tmp"))  # every user reaches it
        os.chmod(self.root, 0o755)
        self.morq = self.root / "MORQ"
        self.start = self.root / "START"
        (self.morq / "DATA").mkdir(parents=True)
        self.start.mkdir()
        (self.morq / "syspaths.cfg").write_bytes(paths_record(data.encode()))
        (self.morq / "database.cfg").write_bytes(topic_row(b"FILES", b"F"))
        (self.morq / "DATA" / "FILES.DAT").write_bytes(
            b"".join(file_entry(n, t) for n, t in entries))

    def listing(self):
        path = self.start / "FILES.BBS"
        return path.read_bytes() if path.exists() else None

    def leftovers(self):
        """The new files a run left beside its listings: none after every ending."""
        return sorted(p.name for p in self.start.iterdir() if p.name.endswith(".topic-export-new"))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        """The folder goes with everything in it, also when a scenario fails."""
        shutil.rmtree(self.root, ignore_errors=True)


def run(emulator, program, installation, replies=b"C:\\MORQ\nF\n", file_size=None, user=None):
    def prepare():
        os.setsid()  # no controlling terminal: the run is unattended
        if file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if user is not None:
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)

    environment = dict(os.environ, TOPIC_EXPORT_DRIVE_C=str(installation.root), LC_ALL="C.UTF-8")
    result = subprocess.run(emulator + [program], input=replies, cwd=installation.start,
                            env=environment, capture_output=True, timeout=120,
                            preexec_fn=prepare)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def export_byte_for_byte(emulator, program):
    with Installation() as installation:
        code, output = run(emulator, program, installation)
        check(code == 0, "%s: the export ends with 0 (%r)" % (program.name, code))
        check(output == "\n".join(transcript_lines("C:\\MORQ")) + "\n",
              "%s: the transcript: %r" % (program.name, output[:80]))
        check(installation.listing() == listing_of(THREE_ENTRIES),
              "%s: the listing byte for byte (246 bytes)" % program.name)


def failures_with_their_locations(emulator, program):
    locations = failure_locations(program.name)

    def expect(code, output, number, location, what):
        check(code == number and output.endswith("Error %d at pgm-ctr: %d\n" % (number, location)),
              "%s: %d at %d for %s (%r, %r)" % (program.name, number, location, what, code,
                                                 output[-40:]))

    with Installation() as installation:
        code, output = run(emulator, program, installation, b"C:\\NOWHERE\nF\n")
        expect(code, output, 76, locations["install"], "a missing installation directory")

    with Installation(data="C:\\NODATA") as installation:
        code, output = run(emulator, program, installation)
        expect(code, output, 76, locations["data"], "a missing data directory")

    # A data file of 2 GiB and more (sparse): counted with 64-bit lengths, too many records.
    with Installation() as installation:
        with open(installation.morq / "DATA" / "FILES.DAT", "r+b") as data:
            data.truncate((1 << 31) + 582 * 10)
        code, output = run(emulator, program, installation)
        expect(code, output, 6, locations["range"], "a data file of 2 GiB and more")

    # A full disk: the file-size limit, whose signal the program ignores.
    with Installation() as installation:
        (installation.start / "FILES.BBS").write_bytes(b"last night\r\n")
        code, output = run(emulator, program, installation, file_size=100)
        expect(code, output, 61, locations["full"], "a full disk")
        check(installation.listing() == b"last night\r\n" and not installation.leftovers(),
              "%s: last night's listing stays whole, and nothing else is left" % program.name)

    # A read-only listing, as a user whom its permission binds.
    if os.geteuid() == 0:
        with Installation() as installation:
            (installation.start / "FILES.BBS").write_bytes(b"kept")
            os.chmod(installation.start / "FILES.BBS", 0o444)
            for path in [installation.morq, installation.morq / "DATA", installation.start]:
                os.chmod(path, 0o755)
            nobody = pwd.getpwnam("nobody")
            os.chown(installation.start / "FILES.BBS", nobody.pw_uid, nobody.pw_gid)
            # A copy that the unprivileged user can reach, wherever the build lies.
            reachable = installation.root / program.name
            shutil.copy(program, reachable)
            code, output = run(emulator, reachable, installation, user=nobody)
            expect(code, output, 75, locations["listing"], "a read-only listing")
            check(installation.listing() == b"kept", "%s: the read-only listing is left as it was"
                  % program.name)


def emulated():
    """The emulator's command line (its words between blanks) and the two executables, as the
    build gives them."""
    emulator = built("TOPIC_EXPORT_EMULATOR").split()
    programs = [pathlib.Path(built(v)).resolve() for v in ("TOPIC_EXPORT", "TOPIC_EXPORT_386")]
    return emulator, programs


class Unattended(Scenarios):
    def test_export_byte_for_byte(self):
        emulator, programs = emulated()
        for program in programs:
            export_byte_for_byte(emulator, program)

    def test_failures_with_their_locations(self):
        emulator, programs = emulated()
        for program in programs:
            failures_with_their_locations(emulator, program)
