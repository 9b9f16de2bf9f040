#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Every command of the docs, as a reader would type it from the root (see
doccheck.py for what is checked); with --self-test, that the checker finds the
faults of the fixture doc and passes its sound lines."""

import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doccheck  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


class CheckerFindsFaults(unittest.TestCase):
    root = build = ctest = None

    def faults_of(self, doc):
        checker = doccheck.Checker(FIXTURES, self.build, self.ctest)
        faults, commands = checker.check([doc])
        self.assertGreater(commands, 0)
        return faults

    def test_every_kind_of_fault_is_found_at_its_line(self):
        faults = self.faults_of("faulty.md")
        expected = {
            "faulty.md:4": "ctest -R 'NoSuchTestAnywhere' matches no test",
            "faulty.md:5": "give --preset default or --test-dir build",
            "faulty.md:6": "--gtest_filter='Calendar.*' matches no test of build/tests/test_editor",
            "faulty.md:7": "src/nowhere/Gone.cpp is neither in the tree nor in the build",
            "faulty.md:8": "build/bin/no-such-tool is neither in the tree nor in the build",
            "faulty.md:12": "exits 2, not 0",
            "faulty.md:13": "sets a clock",
            "faulty.md:16": "the link missing.md leads nowhere",
            "faulty.md:18": "docs/NOWHERE.md is neither",
            "faulty.md:20": "--benchmark_filter='NoSuchBench' matches no benchmark",
        }
        for where, says in expected.items():
            self.assertTrue(any(f.startswith(where + ":") and says in f for f in faults),
                            "%s should say %r; found:\n%s" % (where, says, "\n".join(faults)))
        self.assertEqual(len(faults), len(expected), "\n".join(faults))

    def test_sound_commands_pass(self):
        self.assertEqual(self.faults_of("sound.md"), [])

    def test_man_page_examples_are_read(self):
        faults = self.faults_of("page.1.in")
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("page.1.in:5: --gtest_filter='NoSuite.*'", faults[0])

    def test_gtest_filters_match_as_gtest_does(self):
        cases = [("CalendarTest.*", "CalendarTest.Leap", True),
                 ("Calendar.*", "CalendarTest.Leap", False),
                 ("*Leap*:Other.*", "CalendarTest.Leap", True),
                 ("CalendarTest.*-*Leap", "CalendarTest.Leap", False),
                 ("-*Leap", "CalendarTest.Other", True),
                 ("Cal?ndarTest.Leap", "CalendarTest.Leap", True)]
        for pattern, name, matches in cases:
            self.assertEqual(doccheck.gtest_matches(pattern, name), matches, (pattern, name))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--ctest", default="ctest")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("docs", nargs="*")
    args = parser.parse_args()
    if args.self_test:
        CheckerFindsFaults.build, CheckerFindsFaults.ctest = args.build, args.ctest
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        return 0 if result.wasSuccessful() else 1
    checker = doccheck.Checker(args.root, args.build, args.ctest)
    faults, commands = checker.check(args.docs or doccheck.default_docs(args.root))
    for fault in faults:
        print(fault)
    print("%d code lines and spans read, %d faults" % (commands, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
