#!/usr/bin/env python3
"""One summary over every target's test results.

Counts each GoogleTest case of the test programs (their XML reports under
build/<target>/test-results/) and each other CTest test (export tables,
module loads, link consumers, table regeneration; CTest's JUnit report
build/<target>/test-results/ctest.xml). A test program that died before
writing its report counts as one failure. Skipped cases (the tests of a
variant whose instructions this processor lacks) and skipped checks are
counted apart.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET

passed = failed = skipped = 0
lines = []
for ctest_xml in sorted(glob.glob("build/*/test-results/ctest.xml")):
    results = os.path.dirname(ctest_xml)
    target = os.path.basename(os.path.dirname(results))
    t_pass = t_fail = t_skip = 0
    for case in ET.parse(ctest_xml).getroot().iter("testcase"):
        name = case.get("name")
        report = os.path.join(results, name + ".xml")
        bad = case.find("failure") is not None or case.get("status") not in (None, "run")
        if os.path.exists(report):  # a GoogleTest program: count its cases
            root = ET.parse(report).getroot()
            tests, failures = int(root.get("tests", 0)), int(root.get("failures", 0))
            disabled = int(root.get("disabled", 0))
            skips = sum(1 for c in root.iter("testcase")
                        if c.find("skipped") is not None or c.get("result") == "skipped")
            t_pass += tests - failures - disabled - skips
            t_fail += failures
            t_skip += skips
            if bad and failures == 0:
                t_fail += 1  # the program failed outside its cases
        elif case.get("status") == "disabled" or case.find("skipped") is not None:
            t_skip += 1
        else:
            t_fail += 1 if bad else 0
            t_pass += 0 if bad else 1
    lines.append(f"  {target}: {t_pass} passed, {t_fail} failed, {t_skip} skipped")
    passed += t_pass
    failed += t_fail
    skipped += t_skip

print("\n".join(lines))
print(f"tests: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(1 if failed else 0)
