#!/usr/bin/env python3
"""Checks that the folders of feature/ and app/ include only downwards.

    check_layers.py [--root DIR] [--table FILE] [--generated DIR]
    check_layers.py --self-test

Reads the layer table (docs/layers.txt: one folder a line, lowest first) and every
`#include "..."` of the .h, .cpp and .inc files below feature/ and app/. A file belongs
to the longest folder of the table that holds it; it may include its own folder and
any folder on an earlier line. A line written `folder/*` makes each subfolder of
that folder a sibling of the others: a file may include from its own subfolder but
never from a sibling's. Each include that points at a later line, at a sibling, or at a
folder the table does not name, is printed as FILE:LINE: reason, and the exit status
is 1. Angle-bracket includes (Qt, ICU, the standard library) are not checked.
With --generated (the build's folder of generated sources), an include found neither
in the tree nor there is reported as missing; without it, such an include counts as a
generated file of the folder it names.
"""
import os
import re
import sys
import tempfile

SOURCE_ROOTS = ("feature", "app")
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(path):
    """The table's folders, lowest first; a folder whose subfolders are siblings keeps
    its `/*`."""
    folders = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            folder = line.split("#", 1)[0].strip()
            if not folder:
                continue
            if folder in folders:
                raise SystemExit(f"{path}:{number}: {folder} is listed twice")
            if not folder.split("/", 1)[0] in SOURCE_ROOTS:
                raise SystemExit(f"{path}:{number}: {folder} is outside {' and '.join(SOURCE_ROOTS)}")
            folders.append(folder)
    return folders


def sibling(relpath, parents):
    """The subfolder of a sibling-folder parent that holds relpath, or None."""
    for parent in parents:
        if relpath.startswith(parent + "/"):
            rest = relpath[len(parent) + 1:]
            if "/" in rest:
                return parent + "/" + rest.split("/", 1)[0]
    return None


def split_siblings(folders):
    """(the folders without their `/*` marks, the folders whose subfolders are siblings)."""
    plain = [f[:-2] if f.endswith("/*") else f for f in folders]
    return plain, [f[:-2] for f in folders if f.endswith("/*")]


def owner(relpath, folders):
    """The table folder that holds relpath (the longest match), or None."""
    best = None
    for folder in folders:
        if relpath == folder or relpath.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def include_target(root, source, included, folders, generated=None):
    """The path (relative to root) an include names, or the table folder it points at
    when the file is generated at build time and so not in the tree."""
    source_root = source.split("/", 1)[0]
    # The compiler's order: the including file's folder, then the include roots
    # (app/ sees itself and feature/, feature/ sees only itself).
    candidates = [os.path.normpath(os.path.join(os.path.dirname(source), included))]
    search = ["app", "feature"] if source_root == "app" else ["feature"]
    candidates += [os.path.normpath(os.path.join(r, included)) for r in search]
    for candidate in candidates:
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    if generated is not None and not os.path.isfile(os.path.join(generated, included)):
        return "missing"
    if "/" not in included:
        return source  # generated beside its module: the same folder
    first = included.split("/", 1)[0]
    for r in search:
        if f"{r}/{first}" in folders:
            return f"{r}/{included}"
    return None


def check(root, folders, generated=None):
    folders, sibling_parents = split_siblings(folders)
    rank = {folder: index for index, folder in enumerate(folders)}
    problems = []
    for source_root in SOURCE_ROOTS:
        for directory, subdirs, files in os.walk(os.path.join(root, source_root)):
            subdirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                source = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                source_folder = owner(source, folders)
                if source_folder is None:
                    problems.append(f"{source}:1: its folder is not in the layer table")
                    continue
                with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        included = m.group(1)
                        target = include_target(root, source, included, folders, generated)
                        if target == "missing":
                            problems.append(f"{source}:{number}: \"{included}\" exists neither in the tree nor among "
                                            "the generated sources")
                            continue
                        target_folder = owner(target, folders) if target else None
                        if target_folder is None:
                            problems.append(f"{source}:{number}: \"{included}\" is in no folder of the layer table")
                        elif rank[target_folder] > rank[source_folder]:
                            problems.append(f"{source}:{number}: \"{included}\" points up: {source_folder} "
                                            f"is below {target_folder} in the layer table")
                        else:
                            own, other = sibling(source, sibling_parents), sibling(target, sibling_parents)
                            if own is not None and other is not None and other != own:
                                problems.append(f"{source}:{number}: \"{included}\" points sideways: "
                                                f"{own} may not include its sibling {other}")
    return problems


def self_test():
    """The check must catch an upward include (also a listed subfolder's into its parent) and an
    unknown folder, and pass a clean tree."""
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        folders = ["feature/low", "feature/high", "app/views", "app"]
        write("feature/low/Low.h", '#pragma once\n#include <QString>\n')
        write("feature/low/Low.cpp", '#include "low/Low.h"\n#include "Generated.inc"\n')
        write("feature/high/High.h", '#pragma once\n#include "low/Low.h"\n#include "high/Made.inc"\n')
        write("feature/high/deep/Deep.cpp", '#include "high/High.h"\n')
        write("app/views/View.h", '#include "high/High.h"\n')
        write("app/main.cpp", '#include "views/View.h"\n#include "low/Low.h"\n')
        clean = check(root, folders)
        if clean:
            print("self-test: a clean tree was refused:\n" + "\n".join(clean))
            return 1
        write("feature/low/Low.cpp", '#include "low/Low.h"\n\n#include "high/High.h"\n')
        write("feature/high/Stray.cpp", '#include "other/Thing.h"\n')
        write("app/views/View.h", '#include "views/../main.cpp"\n')
        found = check(root, folders)
        expected = {"feature/low/Low.cpp:3:", "feature/high/Stray.cpp:1:", "app/views/View.h:1:"}
        if {p.split(" ", 1)[0] for p in found} != expected:
            print("self-test: expected problems at " + ", ".join(sorted(expected)) + ", got:\n" + "\n".join(found))
            return 1
        write("feature/high/Stray.cpp", '#include "low/Gone.h"\n#include "high/Made.inc"\n')
        write("build/high/Made.inc", '')
        found = [p for p in check(root, folders, os.path.join(root, "build")) if p.startswith("feature/high/")]
        if [p.split(" ", 1)[0] for p in found] != ["feature/high/Stray.cpp:1:"]:
            print("self-test: a missing include was not caught alone:\n" + "\n".join(found))
            return 1
        # Siblings: a section may include its own folder and the layers below, not another section.
        folders = ["feature/low", "app/shared", "app/parts/*", "app"]
        write("app/shared/Shared.h", '#pragma once\n')
        write("app/parts/one/One.h", '#pragma once\n#include "shared/Shared.h"\n')
        write("app/parts/one/One.cpp", '#include "parts/one/One.h"\n#include "low/Low.h"\n')
        write("app/parts/two/Two.cpp", '#include "parts/one/One.h"\n')
        write("app/main.cpp", '#include "parts/one/One.h"\n')
        found = [p for p in check(root, folders) if p.startswith("app/")]
        if [p.split(" ", 1)[0] for p in found] != ["app/parts/two/Two.cpp:1:"]:
            print("self-test: a sibling include was not caught alone:\n" + "\n".join(found))
            return 1
        # A subfolder listed below its parent is a layer of its own: it may not include the parent.
        folders = ["feature/low", "feature/high/stage", "feature/high"]
        write("feature/high/stage/Stage.h", '#pragma once\n#include "low/Low.h"\n')
        write("feature/high/stage/Stage.cpp", '#include "high/stage/Stage.h"\n#include "high/High.h"\n')
        write("feature/high/UsesStage.cpp", '#include "high/stage/Stage.h"\n')
        found = [p for p in check(root, folders) if p.startswith(("feature/high/stage/", "feature/high/UsesStage"))]
        if [p.split(" ", 1)[0] for p in found] != ["feature/high/stage/Stage.cpp:2:"]:
            print("self-test: a stage including its parent was not caught alone:\n" + "\n".join(found))
            return 1
    print("self-test: upward, sideways, unknown and missing includes are caught")
    return 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    table = None
    generated = None
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--root" and args:
            root = args.pop(0)
        elif arg == "--table" and args:
            table = args.pop(0)
        elif arg == "--generated" and args:
            generated = args.pop(0)
        else:
            print(__doc__)
            return 2
    folders = read_table(table or os.path.join(root, "docs", "layers.txt"))
    problems = check(root, folders, generated)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layer table (docs/layers.txt)")
        return 1
    print(f"includes follow the layer table ({len(folders)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
