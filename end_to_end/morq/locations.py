"""Where the programs report each step's failure, as the tests' golden table writes it, and the
failures the scenarios of every host make."""

from morq.records import SOURCES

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
