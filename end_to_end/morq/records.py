"""The record files of a MORQ installation as the bulletin-board software writes them, and the
listing and the transcript the export makes of them: shared by the end-to-end tests."""


import pathlib

SOURCES = pathlib.Path(__file__).resolve().parents[2]


def record_layouts():
    """Each record's length and its fields' offsets and widths, read as data from the table the
    program's record buffers are made from (export/records.def):
    {"FileEntry": {"length": 582, "description_offset": 268, ...}}."""
    layouts = {}
    layout = None
    for line in (SOURCES / "export" / "records.def").read_text().splitlines():
        if line.startswith("//") or not line.strip():
            continue
        name, _, rest = line.partition("(")
        values = [value.strip() for value in rest.rstrip(")").split(",")]
        if name == "TOPIC_EXPORT_RECORD":
            layout = layouts.setdefault(values[0], {"length": int(values[1])})
        elif name == "TOPIC_EXPORT_FIELD":
            layout[values[0] + "_offset"] = int(values[1])
            layout[values[0] + "_width"] = int(values[2])
        elif name == "TOPIC_EXPORT_END_RECORD":
            layout = None
        else:
            raise ValueError("export/records.def: " + line)
    return layouts


LAYOUTS = record_layouts()


def field(record, layout, name, text):
    offset, width = layout[name + "_offset"], layout[name + "_width"]
    value = text[:width].ljust(width, b" ")
    return record[:offset] + value + record[offset + width:]


def record(kind, **fields):
    layout = LAYOUTS[kind]
    bytes_ = bytes(layout["length"])
    for name, text in fields.items():
        bytes_ = field(bytes_, layout, name, text)
    return bytes_


def paths_record(data_directory):
    return record("SystemPathsRecord", data_directory=data_directory)


def topic_row(name, letter):
    return record("TopicRow", file_name=name, topic_letter=letter)


def file_entry(name, description):
    return record("FileEntry", description=description, file_name=name)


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


def step_locations(deliverable):
    """Each step's location number in a deliverable ("topic-export" or "topic-export-386"), as
    the tests' golden table (testing/golden/locations.txt) writes it, never the program's own."""
    column = {"topic-export": 1, "topic-export-386": 2}[deliverable]
    table = SOURCES / "testing" / "golden" / "locations.txt"
    rows = [line.split() for line in table.read_text().splitlines()
            if line.strip() and not line.startswith("#")]
    return {row[0]: int(row[column]) for row in rows}


# The failures the scenarios of every host make, each with the step it is reported at.
FAILURE_STEPS = {"install": "open_paths_file", "data": "open_data_file",
                 "range": "data_file_range", "listing": "create_listing_file",
                 "full": "write_entry_description"}


def failure_locations(deliverable):
    """Where each of the scenarios' failures is reported by `deliverable`."""
    steps = step_locations(deliverable)
    return {case: steps[step] for case, step in FAILURE_STEPS.items()}
