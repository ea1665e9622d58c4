"""The record files of a MORQ installation as the bulletin-board software writes them, their
layouts read from the table the program's record buffers are made from."""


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
