#!/usr/bin/env python3
"""Runs the consumer commands of the README as written.

Every fenced block that follows a line `<!-- test: TARGETS [app] [in app] -->`
is taken, in the README's order, when TARGETS (comma-separated) names this
target:
  - a `cmake` block with `app` becomes the CMakeLists.txt of a small outside
    project app/ (after a cmake_minimum_required and project line), beside
    app.c and app.cpp, which call the library;
  - an `sh` block runs with bash -e, in the scratch folder, or in app/ with
    `in app`.
The scratch folder stands where a user stands: build/TARGET is this build,
examples/ the examples, dist/TARGET the prefix that the README's install
command fills; <prefix> is that prefix, <target> the target, /path/to/nuqch
the source tree.

  readme_commands.py README TARGET SOURCE_DIR BUILD_DIR SCRATCH
"""
import os
import re
import shutil
import subprocess
import sys

readme, target, source, build, scratch = sys.argv[1:6]
if os.path.exists(scratch):
    shutil.rmtree(scratch)
prefix = os.path.join(scratch, "dist", target)
os.makedirs(os.path.join(scratch, "build"))
os.makedirs(os.path.join(scratch, "app"))
os.symlink(build, os.path.join(scratch, "build", target))
os.symlink(os.path.join(source, "examples"), os.path.join(scratch, "examples"))

APP_C = r'''#include <stdio.h>
#include "nuqch.h"
int main(void) {
  int32_t pos = -1;
  if (nuqsFindC_8u((const uint8_t*)"key=value", 9, '=', &pos) != nuqStatusOk || pos != 3) return 1;
  printf("app: '=' at %d, %s\n", (int)pos, nuqchGetLibVersion()->moduleName);
  return 0;
}
'''
APP_CPP = r'''#include <cstdio>
#include "nuqch.hpp"
int main() {
  const auto pos = nuqch::find(std::string_view("key=value"), '=');
  if (!pos || *pos != 3u) return 1;
  std::printf("app: '=' at %zu\n", **pos);
  return 0;
}
'''
for name, text in (("app.c", APP_C), ("app.cpp", APP_CPP)):
    with open(os.path.join(scratch, "app", name), "w") as f:
        f.write(text)

text = open(readme).read()
blocks = re.findall(r"<!-- test: ([^>]*?) -->\n```(\w+)\n(.*?)```", text, re.S)
ran = 0
for tags, lang, body in blocks:
    words = tags.split()
    if target not in words[0].split(","):
        continue
    body = (body.replace("<prefix>", prefix).replace("<target>", target)
                .replace("/path/to/nuqch", source))
    if lang == "cmake" and "app" in words:
        shutil.rmtree(os.path.join(scratch, "app", "build"), ignore_errors=True)
        with open(os.path.join(scratch, "app", "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(app C CXX)\n" + body)
        print(f"== app/CMakeLists.txt:\n{body}", flush=True)
        ran += 1
        continue
    if lang != "sh":
        sys.exit(f"readme_commands: a tagged {lang} block: only sh, or cmake with app")
    cwd = os.path.join(scratch, "app") if words[-2:] == ["in", "app"] else scratch
    print(f"== in {os.path.relpath(cwd, scratch)}:\n{body}", flush=True)
    r = subprocess.run(["bash", "-e", "-c", body], cwd=cwd)
    if r.returncode != 0:
        sys.exit(f"readme_commands: the block above failed ({r.returncode})")
    ran += 1
if ran == 0:
    sys.exit(f"readme_commands: no block of the README is tagged for {target}")
print(f"readme_commands: {ran} blocks of the README ran as written on {target}")
