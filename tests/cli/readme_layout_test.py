"""The README's layout table names every folder of the tree, and only folders that exist.

A top-level folder has a row of its own; a folder inside one (`archive/platform/`) is named in the table's text.
The tree is what git tracks, or, outside a clone, the folders beside the README other than build folders.

Usage: readme_layout_test.py SOURCE_FOLDER
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import failure_report  # noqa: E402

ROOT = sys.argv[1]


def tree_folders():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files"], capture_output=True, text=True)
    if listed.returncode == 0 and listed.stdout:
        files = listed.stdout.splitlines()
    else:
        files = [os.path.relpath(os.path.join(folder, name), ROOT)
                 for folder, _, names in os.walk(ROOT) for name in names]
    folders = set()
    for path in files:
        parts = path.split("/")[:-1]
        if parts and not parts[0].startswith((".", "build")):
            folders.update("/".join(parts[:depth]) + "/" for depth in (1, 2) if len(parts) >= depth)
    return folders


def layout_table():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    table = text.split("## Layout\n", 1)[1].strip().split("\n\n", 1)[0]
    rows = [line for line in table.splitlines() if line.startswith("| `")]
    own_rows = {re.match(r"\| `([^`]+)`", row).group(1) for row in rows}
    named = set(re.findall(r"`([a-z0-9_-]+/(?:[a-z0-9_-]+/)?)", table))
    return own_rows, named


def main():
    folders = tree_folders()
    own_rows, named = layout_table()
    failures = []
    for folder in sorted(folders):
        top_level = folder.count("/") == 1
        if top_level and folder not in own_rows:
            failures.append("the layout table has no row for " + folder)
        elif not top_level and folder not in named:
            failures.append("the layout table does not name " + folder)
    for folder in sorted(named - folders):
        failures.append("the layout table names " + folder + ", which the tree does not hold")
    return failure_report.report(failures)


if __name__ == "__main__":
    sys.exit(main())
