#!/usr/bin/env python3
"""A compiler launcher that hands back an object compiled before by the same
command from the same inputs, so that the library's subproject builds of one
test run (add_subdirectory, FetchContent, the README's FetchContent block)
compile it once between them.

  object_cache.py COMPILER ARGS...    (CMAKE_<LANG>_COMPILER_LAUNCHER)

The cache is the folder NUQ_OBJECT_CACHE; without it the compiler just runs.
Only `-c <source> -o <object>` with `-MD -MT <target> -MF <depfile>` (what
CMake's Makefiles pass to gcc) is cached. An entry is keyed by the compiler
(its path, size and time), the environment variables that steer its search
paths, and the arguments less the output names, with the folder it runs in
and the parent's build folder written as @B@ and @P@; an entry is taken only
when every file its compile read (as its depfile lists them: the source,
every header, the compiler's own headers) has the same content as then. The
library's objects carry no debug information and no __FILE__, so such an
object is the one the compiler makes, but for the name of its source file in
the symbol table (the first build's path, as with ccache's base_dir). Every
other command runs the compiler as it is.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

argv = sys.argv[1:]
cache = os.environ.get("NUQ_OBJECT_CACHE")


def run_compiler():
    os.execvp(argv[0], argv)


def option(name):
    if argv.count(name) != 1:
        return None
    i = argv.index(name)
    return argv[i + 1] if i + 1 < len(argv) else None


obj, target, depfile = option("-o"), option("-MT"), option("-MF")
if not cache or "-c" not in argv or "-MD" not in argv or not (obj and target and depfile):
    run_compiler()

here = os.getcwd()
# The parent's build folder: the nearest one above with a CMakeCache.txt.
top = here
while top != "/" and not os.path.exists(os.path.join(top, "CMakeCache.txt")):
    top = os.path.dirname(top)
# A path under the folder the compiler runs in (the output names are
# relative to it) is a path under @B@, one elsewhere under the parent's
# build folder (the generated sources and headers) one under @P@: files that
# read the same in every subproject build.
norm = lambda s: s.replace(here + "/", "@B@/").replace(top + "/", "@P@/")
back = lambda s: s.replace("@B@/", here + "/").replace("@P@/", top + "/")

compiler = shutil.which(argv[0]) or argv[0]
st = os.stat(compiler)
skip = {argv.index("-o"), argv.index("-o") + 1, argv.index("-MT"), argv.index("-MT") + 1,
        argv.index("-MF"), argv.index("-MF") + 1}
key = hashlib.sha256(json.dumps({
    "compiler": [os.path.realpath(compiler), st.st_size, st.st_mtime_ns],
    "env": [os.environ.get(v) for v in ("CPATH", "C_INCLUDE_PATH", "CPLUS_INCLUDE_PATH",
                                         "COMPILER_PATH", "GCC_EXEC_PREFIX", "LIBRARY_PATH")],
    "args": [norm(a) for i, a in enumerate(argv[1:], 1) if i not in skip],
}).encode()).hexdigest()
entry = os.path.join(cache, key)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def inputs(deptext):
    # make syntax: "<target>: <file> <file> \\\n <file>..."; no spaces in our paths.
    body = deptext.split(":", 1)[1] if ":" in deptext.split("\n", 1)[0] else ""
    return [w for w in body.replace("\\\n", " ").split() if w != "\\"]


def log(what):
    with open(os.path.join(cache, "log"), "a") as f:
        f.write(f"{what} {os.path.join(here, obj)}\n")


def write(path, data):
    d = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=d, prefix=".nuq-cache-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


try:
    with open(entry + ".json") as f:
        record = json.load(f)
    if all(digest(back(p)) == h for p, h in record["inputs"]):
        with open(entry + ".o", "rb") as f:
            write(obj, f.read())
        write(depfile, back(record["depfile"]).replace("@T@", target).encode())
        log("reused")
        sys.exit(0)
except (OSError, ValueError, KeyError):
    pass

status = subprocess.call(argv)
if status != 0:
    sys.exit(status)
try:
    with open(depfile) as f:
        deptext = f.read()
    files = inputs(deptext)
    record = {"inputs": [[norm(os.path.join(here, p)), digest(os.path.join(here, p))] for p in files],
              "depfile": norm(deptext.replace(target + ":", "@T@:", 1))}
    os.makedirs(cache, exist_ok=True)
    with open(obj, "rb") as f:
        write(entry + ".o", f.read())
    write(entry + ".json", json.dumps(record).encode())
    log("compiled")
except OSError:
    pass
sys.exit(0)
