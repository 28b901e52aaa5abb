"""The commands and options that the documents list are those that pluckor-cli --help lists.

Reads the subcommands from `pluckor-cli --help` and each one's options from `pluckor-cli COMMAND --help`, and
compares them with the manual page's SYNOPSIS and with the synopsis blocks of the README and the guide (their
indented `pluckor-cli [-C DIR] COMMAND ...` lines). What undo takes back is said alike everywhere.

Usage: doc_synopsis_test.py CLI MANUAL MARKDOWN...
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import failure_report  # noqa: E402

CLI, MANUAL, MARKDOWN = sys.argv[1], sys.argv[2], sys.argv[3:]
OPTION = re.compile(r"--[a-z][a-z-]*")
UNDO_TAKES_BACK = re.compile(r"import, alpha(?: change)? or appl")


def help_text(*arguments):
    return subprocess.run([CLI, *arguments, "--help"], check=True, capture_output=True, text=True).stdout


def from_help():
    listed = help_text().split("Subcommands:\n", 1)[1]
    commands = {}
    for line in filter(str.strip, listed.splitlines()):
        name = line.split()[0]
        options = help_text(name).split("Options:\n", 1)[1]
        commands[name] = set(OPTION.findall(options)) - {"--help"}
    return commands


def from_manual():
    with open(MANUAL, encoding="utf-8") as page:
        text = page.read().replace("\\-", "-")
    synopsis = text.split(".SH SYNOPSIS\n", 1)[1].split(".SH ", 1)[0]
    commands = {}
    for entry in synopsis.split(".B pluckor-cli\n")[1:]:
        name = re.search(r"^\.B ([a-z]+)$", entry, re.M)
        if name:
            commands.setdefault(name.group(1), set()).update(OPTION.findall(entry))
    return commands


def from_markdown(path):
    commands = {}
    with open(path, encoding="utf-8") as document:
        for line in document:
            usage = re.match(r"^    pluckor-cli \[-C DIR\] ([a-z]+)(.*)$", line)
            if usage:
                commands.setdefault(usage.group(1), set()).update(OPTION.findall(usage.group(2)))
    return commands


def undo_lines(path):
    with open(path, encoding="utf-8") as document:
        return [line for line in document if re.search(r"\bundo\b.*\btakes? back\b|^Restore the bytes", line)]


def main():
    expected = from_help()
    failures = []
    for where, found in [(MANUAL, from_manual())] + [(path, from_markdown(path)) for path in MARKDOWN]:
        if found != expected:
            for name in sorted(set(found) | set(expected)):
                if found.get(name) != expected.get(name):
                    failures.append("%s: %s lists %s, --help %s" % (where, name, found.get(name), expected.get(name)))
    undo_help = [line for line in help_text().splitlines() if line.split()[:1] == ["undo"]]
    for where, lines in [("--help", undo_help)] + [(path, undo_lines(path)) for path in MARKDOWN]:
        if not lines or not all(UNDO_TAKES_BACK.search(line) for line in lines):
            failures.append("%s: undo is not said to take back the last import, alpha or apply: %s" % (where, lines))
    with open(MANUAL, encoding="utf-8") as page:
        if not UNDO_TAKES_BACK.search(" ".join(page.read().split())):
            failures.append(MANUAL + ": undo is not said to take back the last import, alpha change or apply")
    return failure_report.report(failures)


if __name__ == "__main__":
    sys.exit(main())
