"""The Linux executables of another machine (arm64, armhf, s390x) end to end under Debian's
user-mode emulator, unattended as a nightly event runs them: the replies on a pipe, the
transcript from standard output, the status. The installations are written here, byte by byte.

    ctest --preset arm64 -R emulated_end_to_end          # every scenario
    ctest --preset arm64 -R 'test_export_byte_for_byte'  # one
"""

import contextlib
import os
import pathlib
import pwd
import resource
import shutil
import subprocess

from morq.checks import Scenarios, built
from morq.expected import THREE_ENTRIES, listing_of, transcript_lines
from morq.failures import run_failure_matrix
from morq.installation import Installation


class EmulatedHost:
    """Runs under the emulator, drive C: the installation's folder."""

    drive = "C:"

    def __init__(self, emulator):
        self.emulator = emulator

    def run(self, program, installation, replies, as_nobody=False, file_size=None):
        user = pwd.getpwnam("nobody") if as_nobody and os.geteuid() == 0 else None
        if user is not None:
            # A copy that the unprivileged user can reach, wherever the build lies.
            reachable = installation.root / pathlib.Path(program).name
            shutil.copy(program, reachable)
            program = reachable

        def prepare():
            os.setsid()  # no controlling terminal: the run is unattended
            if file_size is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
            if user is not None:
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)

        environment = dict(os.environ, TOPIC_EXPORT_DRIVE_C=str(installation.root),
                           LC_ALL="C.UTF-8")
        result = subprocess.run(self.emulator + [str(program)], input=replies,
                                cwd=installation.start, env=environment, capture_output=True,
                                timeout=120, preexec_fn=prepare)
        return result.returncode, result.stdout.decode("utf-8", "replace")

    @contextlib.contextmanager
    def full_disk(self, _installation):
        """The file-size limit, whose signal the program ignores: a write beyond it is short."""
        yield {"file_size": 100}


def emulated():
    """The emulator as a host, and the two executables, as the build gives them."""
    emulator = built("TOPIC_EXPORT_EMULATOR").split()  # its words between blanks
    programs = [pathlib.Path(built(v)).resolve() for v in ("TOPIC_EXPORT", "TOPIC_EXPORT_386")]
    return EmulatedHost(emulator), programs


class Unattended(Scenarios):
    def test_export_byte_for_byte(self):
        host, programs = emulated()
        for program in programs:
            with Installation(drive=host.drive) as installation:
                code, output = host.run(program, installation, installation.replies())
                self.check(code == 0, "%s: the export ends with 0 (%r)" % (program.name, code))
                self.check(output == "\n".join(transcript_lines("C:\\MORQ")) + "\n",
                           "%s: the transcript: %r" % (program.name, output[:80]))
                self.check(installation.listing() == listing_of(THREE_ENTRIES),
                           "%s: the listing byte for byte (246 bytes)" % program.name)

    def test_failures_with_their_locations(self):
        host, programs = emulated()
        for program in programs:
            run_failure_matrix(self, host, program, program.name)
