"""The end-to-end tests' records against the tests' golden records (testing/golden/records.txt):
a field moved in export/records.def moves here too, and fails here as in the program's own
tests."""

import pathlib
import unittest

from morq import locations, records

GOLDEN = pathlib.Path(__file__).resolve().parents[2] / "testing" / "golden" / "records.txt"


def golden_records():
    """{layout: bytes} of the golden records."""
    records, layout = {}, None
    for line in GOLDEN.read_text().splitlines():
        if not line or line.startswith("#") or line.startswith("field "):
            continue
        words = line.split()
        if words[0] == "record":
            layout = words[1]
            records[layout] = bytearray(int(words[2]))
        else:
            at = int(words[0].rstrip(":"), 16)
            for offset, byte in enumerate(words[1:]):
                records[layout][at + offset] = int(byte, 16)
    return {name: bytes(value) for name, value in records.items()}


class GoldenRecords(unittest.TestCase):
    def test_the_scripts_write_the_golden_bytes(self):
        golden = golden_records()
        self.assertEqual(records.paths_record(b"C:\\MORQ\\DATA"), golden["SystemPathsRecord"])
        self.assertEqual(records.topic_row(b"FILES", b"F"), golden["TopicRow"])
        self.assertEqual(records.file_entry(b"README.TXT", b"Read this first"),
                         golden["FileEntry"])

    def test_the_steps_are_the_golden_tables(self):
        steps = locations.step_locations("topic-export-386")
        self.assertEqual(len(steps), 36)
        self.assertEqual(steps["close_all_at_end"], 583)

    def test_each_failure_of_the_scenarios_is_reported_at_its_step(self):
        self.assertEqual(locations.failure_locations("topic-export"),
                         {"install": 363, "data": 667, "range": 727, "listing": 813, "full": 899})
        self.assertEqual(locations.failure_locations("topic-export-386"),
                         {"install": 363, "data": 666, "range": 726, "listing": 812, "full": 898})


if __name__ == "__main__":
    unittest.main()
