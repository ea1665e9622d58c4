"""The test ids of a module's scenarios, one a line, for CMake to make each a CTest test.

    python3 -m morq.scenarios morq.windows_test
"""

import sys
import unittest


def ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from ids(test)
        else:
            yield test.id()


if __name__ == "__main__":
    for test_id in ids(unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])):
        print(test_id)
