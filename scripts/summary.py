#!/usr/bin/env python3
"""One summary over every target's test results.

Counts each GoogleTest case of the test programs (their XML reports under
build/<target>/test-results/) and each other CTest test (export tables,
module loads, link consumers, table regeneration; CTest's JUnit report
build/<target>/test-results/ctest.xml). A test program that died before
writing its report counts as one failure.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET

passed = failed = 0
lines = []
for ctest_xml in sorted(glob.glob("build/*/test-results/ctest.xml")):
    results = os.path.dirname(ctest_xml)
    target = os.path.basename(os.path.dirname(results))
    t_pass = t_fail = 0
    for case in ET.parse(ctest_xml).getroot().iter("testcase"):
        name = case.get("name")
        report = os.path.join(results, name + ".xml")
        bad = case.find("failure") is not None or case.get("status") not in (None, "run")
        if os.path.exists(report):  # a GoogleTest program: count its cases
            root = ET.parse(report).getroot()
            tests, failures = int(root.get("tests", 0)), int(root.get("failures", 0))
            disabled = int(root.get("disabled", 0))
            t_pass += tests - failures - disabled
            t_fail += failures
            if bad and failures == 0:
                t_fail += 1  # the program failed outside its cases
        else:
            t_fail += 1 if bad else 0
            t_pass += 0 if bad else 1
    lines.append(f"  {target}: {t_pass} passed, {t_fail} failed")
    passed += t_pass
    failed += t_fail

print("\n".join(lines))
print(f"tests: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
