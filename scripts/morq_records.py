"""The record files of a MORQ installation as the bulletin-board software writes them, and the
listing the export makes of them: shared by the end-to-end scripts."""


def field(record, offset, width, text):
    value = text[:width].ljust(width, b" ")
    return record[:offset] + value + record[offset + width:]


def paths_record(data_directory):
    return field(bytes(360), 280, 40, data_directory)


def topic_row(name, letter):
    return field(field(bytes(131), 0, 8, name), 74, 1, letter)


def file_entry(name, description):
    return field(field(bytes(582), 268, 64, description), 382, 12, name)


THREE_ENTRIES = [
    (b"README.TXT", b"Read this first"),
    (b"PKZ204G.EXE\0", b"PKZIP archiver \x84\x94\x81"),
    (b"TELIX.ZIP", b"Terminal\0program"),
]


def listing_of(entries):
    return b"".join(name[:12].ljust(12) + b"    " + text[:64].ljust(64) + b"\r\n"
                    for name, text in entries)


def step_locations(deliverable):
    """Each step's location number in a deliverable ("topic-export" or "topic-export-386"),
    read from the table the program is built from."""
    import pathlib
    import re
    column = {"topic-export": 2, "topic-export-386": 3}[deliverable]
    table = pathlib.Path(__file__).resolve().parent.parent / "export" / "steps.def"
    rows = re.findall(r"^TOPIC_EXPORT_STEP\((\w+),\s*(\d+),\s*(\d+)\)", table.read_text(), re.M)
    return {row[0]: int(row[column - 1]) for row in rows}
