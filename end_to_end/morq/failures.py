"""The failures every host's scenarios make, one matrix that each host's runner runs (Wine,
qemu-user): what each takes, its failure number, where it is reported and what it leaves.

A host gives `drive` (how the program names the installation's folders), `run(program,
installation, replies, as_nobody=False, **options)` giving the status and the transcript, and
`full_disk(installation)`, a context that fills the start folder's disk and gives the run's
options (None where no full disk can be made here)."""

import contextlib
import os
import pathlib
import shutil
from typing import Callable, NamedTuple, Optional

from morq.installation import Installation
from morq.locations import failure_locations

LAST_NIGHT = b"last night\r\n"


def nothing(_installation):
    pass


def data_file_of_2_gib(installation):
    """A data file of 2 GiB and more (sparse): counted with 64-bit lengths, too many records."""
    with open(installation.morq / "DATA" / "FILES.DAT", "r+b") as data:
        data.truncate((1 << 31) + 582 * 10)


def last_nights_listing(installation):
    (installation.start / "FILES.BBS").write_bytes(LAST_NIGHT)


def read_only_listing(installation):
    """A listing that its permission keeps from being written: owned by nobody where the run is
    root's (whom permissions do not bind), every folder open to that user."""
    listing = installation.start / "FILES.BBS"
    listing.write_bytes(b"kept")
    for path in [installation.root, installation.morq, installation.morq / "DATA",
                 installation.start]:
        os.chmod(path, 0o755)
    os.chmod(listing, 0o444)
    if os.geteuid() == 0:
        shutil.chown(listing, "nobody", "nogroup")


class Failure(NamedTuple):
    case: str  # its step in failure_locations
    number: int
    what: str
    arrange: Callable = nothing
    data: Optional[Callable] = None  # the data directory the paths file names
    reply: Optional[Callable] = None  # the installation directory replied
    entries: Optional[list] = None
    full_disk: bool = False
    as_nobody: bool = False
    kept: Optional[bytes] = None  # the listing the run leaves as it was, and nothing beside it


FAILURES = (
    Failure("install", 76, "a missing installation directory",
            reply=lambda installation: installation.name(installation.root / "NOWHERE")),
    Failure("data", 76, "a missing data directory",
            data=lambda installation: installation.name(installation.root / "NODATA")),
    Failure("range", 6, "a data file of 2 GiB and more", arrange=data_file_of_2_gib),
    # More than the small volume a host may make for it holds.
    Failure("full", 61, "a full disk while a description is written", arrange=last_nights_listing,
            entries=[(b"FILE%04d.ZIP" % n, b"entry %d" % n) for n in range(250)],
            full_disk=True, kept=LAST_NIGHT),
    Failure("listing", 75, "a read-only listing", arrange=read_only_listing, as_nobody=True,
            kept=b"kept"),
)


def run_failure_matrix(scenario, host, program, deliverable):
    locations = failure_locations(deliverable)
    name = pathlib.Path(program).name
    for failure in FAILURES:
        with contextlib.ExitStack() as stack:
            installation = stack.enter_context(
                Installation(entries=failure.entries, data=failure.data, drive=host.drive))
            options = stack.enter_context(host.full_disk(installation)) if failure.full_disk \
                else {}
            if options is None:
                print("skip   %s: no full disk can be made here" % name)
                continue
            failure.arrange(installation)
            reply = failure.reply(installation) if failure.reply else None
            code, output = host.run(program, installation, installation.replies(reply),
                                    as_nobody=failure.as_nobody, **options)
            location = locations[failure.case]
            scenario.check(
                code == failure.number
                and output.endswith("Error %d at pgm-ctr: %d\n" % (failure.number, location)),
                "%s: %d at %d for %s (%r, %r)" % (name, failure.number, location, failure.what,
                                                  code, output[-40:]))
            if failure.kept is not None:
                scenario.check(installation.listing() == failure.kept
                               and not installation.leftovers(),
                               "%s: the listing is left as it was, and nothing beside it (%r)"
                               % (name, installation.leftovers()))
