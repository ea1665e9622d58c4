"""Scenarios that check many things, each check reported on a line of its own and each a
subtest of the scenario: a scenario runs to its end and fails when any check failed."""

import os
import unittest


class Scenarios(unittest.TestCase):
    def check(self, condition, what):
        print(("ok     " if condition else "FAILED ") + what, flush=True)
        with self.subTest(what):
            self.assertTrue(condition, what)


def built(variable):
    """A path the build gives the tests in the environment (CMake sets each)."""
    value = os.environ.get(variable)
    if not value:
        raise unittest.SkipTest("%s is not set: run the tests through ctest" % variable)
    return value
