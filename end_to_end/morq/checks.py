"""Scenarios that check many things, each reported on a line of its own: a scenario runs to its
end and fails when any check failed."""

import os
import unittest

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)


def built(variable):
    """A path the build gives the tests in the environment (CMake sets each)."""
    value = os.environ.get(variable)
    if not value:
        raise unittest.SkipTest("%s is not set: run the tests through ctest" % variable)
    return value


class Scenarios(unittest.TestCase):
    def setUp(self):
        failures.clear()

    def tearDown(self):
        self.assertEqual(failures, [], "checks that failed")
