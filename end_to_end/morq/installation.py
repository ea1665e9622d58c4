"""A MORQ installation written byte by byte under /tmp, which every user and every Wine prefix
reaches: MORQ holds the record files, MORQ/DATA the topics' data files, START is where the
program starts."""

import os
import pathlib
import shutil
import subprocess
import tempfile

from morq.expected import THREE_ENTRIES
from morq.records import file_entry, paths_record, topic_row


def dos(path):
    """A host path as Windows under Wine names it: drive Z: is the root."""
    return "Z:" + str(path).replace("/", "\\")


class Installation:
    """`drive`: how the program names the installation's folders: "Z:" under Wine, "C:" where
    the folder itself is drive C: (TOPIC_EXPORT_DRIVE_C). `data`: the data directory as the
    paths file names it, or a function of the installation that gives it (MORQ/DATA by
    default)."""

    def __init__(self, topics=((b"FILES", b"F"),), entries=None, data=None, drive="Z:"):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="te", dir="/tmp"))
        os.chmod(self.root, 0o755)
        self.drive = drive
        self.morq = self.root / "MORQ"
        self.start = self.root / "START"
        (self.morq / "DATA").mkdir(parents=True)
        self.start.mkdir()
        data_directory = (data(self) if callable(data) else data) or self.name(self.morq / "DATA")
        (self.morq / "syspaths.cfg").write_bytes(paths_record(data_directory.encode()))
        (self.morq / "database.cfg").write_bytes(b"".join(topic_row(n, l) for n, l in topics))
        for name, _ in topics:
            (self.morq / "DATA" / (name.decode("cp437") + ".DAT")).write_bytes(
                b"".join(file_entry(n, t) for n, t in (entries or THREE_ENTRIES)))

    def name(self, path):
        """How the program names a path of the installation."""
        if self.drive == "C:":
            return "C:\\" + str(path.relative_to(self.root)).replace("/", "\\")
        return dos(path)

    def replies(self, installation_reply=None, line_end="\n"):
        """The two replies of a run: the installation's directory (MORQ unless given) and F."""
        reply = installation_reply or self.name(self.morq)
        return (reply + line_end + "F" + line_end).encode()

    def listing(self, topic="FILES"):
        path = self.start / (topic + ".BBS")
        return path.read_bytes() if path.exists() else None

    def written(self, topic="FILES"):
        """What a run has written so far of a listing it writes anew: the new file beside the
        listing while the run writes it, the listing once it took its place."""
        beside = self.start / ("." + topic + ".BBS.topic-export-new")
        return beside.read_bytes() if beside.exists() else (self.listing(topic) or b"")

    def leftovers(self):
        """The new files a run left beside its listings: none after every ending."""
        return sorted(p.name for p in self.start.iterdir() if p.name.endswith(".topic-export-new"))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        """The folder goes with everything in it, also when a scenario fails."""
        subprocess.run(["chmod", "-R", "u+w", str(self.root)], check=False)
        shutil.rmtree(self.root, ignore_errors=True)
