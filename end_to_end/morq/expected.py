"""What the export makes of an installation: the sample's entries, the transcript of their
export and the listing, byte for byte."""

from morq.records import LAYOUTS

THREE_ENTRIES = [
    (b"README.TXT", b"Read this first"),
    (b"PKZ204G.EXE\0", b"PKZIP archiver \x84\x94\x81"),
    (b"TELIX.ZIP", b"Terminal\0program"),
]


FIRST_QUESTION = "Path to MORQ Directory? "
SECOND_QUESTION = "Select Database Topic letter (i.e. F for Files)? "


def transcript_lines(directory):
    """The screen's rows of the export of THREE_ENTRIES, its installation named `directory`."""
    return [FIRST_QUESTION + directory, "", SECOND_QUESTION + "F",
            "FILES    opened for input", "Number of records is  3",
            "File          README.TXT     exported",
            "File          PKZ204G.EXE    exported",
            "File          TELIX.ZIP      exported",
            "File Closed"]


def listing_of(entries):
    entry = LAYOUTS["FileEntry"]
    name_width, text_width = entry["file_name_width"], entry["description_width"]
    return b"".join(name[:name_width].ljust(name_width) + b"    " +
                    text[:text_width].ljust(text_width) + b"\r\n" for name, text in entries)
