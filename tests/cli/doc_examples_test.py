"""Runs the shell examples of the documents as a modder would type them, and checks what they print.

An example is a block fenced as ```console in a Markdown document, or a .nf block of the manual page that shows a
prompt. Each block runs on its own, in a fresh scratch home whose game/ and
friend/ folders hold the demo CH.PAC and CH2.PAC that pluckor-forge --demo writes. A line that begins with "$ " is a
command, run by bash in the home with pluckor-cli on the PATH; the lines after it, up to the next command, are what
it prints, its standard output and error together, with the home shown as /home/me. A command has to succeed
unless what it prints holds a "pluckor-cli: " line, a failure shown on purpose.

In Markdown, a prompt outside a fence would be an example that nothing runs, so it fails too; a session that cannot run by
itself, as a watch waiting for saves, is fenced as ```text and shown as it is.

Usage: doc_examples_test.py FORGE CLI DOCUMENT...
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FORGE, CLI, DOCUMENTS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
SHOWN_HOME = "/home/me"
FENCE = re.compile(r"^```\s*(\S*)")


def manual_examples(path):
    """The (line number, lines) of each .nf block of a manual page that shows a prompt, its escapes read."""
    found, block = [], None
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            line = line.rstrip("\n")
            if line == ".nf":
                block = (number, [])
            elif line == ".fi" and block is not None:
                if any(shown.startswith("$ ") for shown in block[1]):
                    found.append(block)
                block = None
            elif block is not None:
                block[1].append(line.replace("\\-", "-").replace("\\(aq", "'"))
    return found, []


def examples(path):
    """The (line number, lines) of each console block of `path`, and the line numbers of prompts outside fences."""
    if path.endswith((".1", ".1.in")):
        return manual_examples(path)
    found, stray = [], []
    block, info = None, None
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, 1):
            line = line.rstrip("\n")
            fence = FENCE.match(line)
            if fence and block is None:
                block, info = (number, []), fence.group(1)
            elif fence:
                if info == "console":
                    found.append(block)
                block = None
            elif block is not None:
                if info == "console":
                    block[1].append(line)
            elif line.lstrip().startswith("$ "):
                stray.append(number)
    return found, stray


def steps(lines):
    """The block's commands, each with the lines it prints."""
    commands = []
    for line in lines:
        if line.startswith("$ "):
            commands.append((line[2:], []))
        elif commands:
            commands[-1][1].append(line)
        elif line.strip():
            raise ValueError("printed lines before the first command: " + line)
    return commands


def fresh_home():
    home = os.path.realpath(tempfile.mkdtemp(prefix="pluckor-docs-"))
    for folder in ("game", "friend"):
        subprocess.run([FORGE, "--demo", os.path.join(home, folder)], check=True, stdout=subprocess.DEVNULL)
    return home


def run_block(lines):
    """Empty when every command of the block prints what the block says; otherwise what differs."""
    home = fresh_home()
    environment = dict(os.environ, HOME=home, PATH=os.path.dirname(CLI) + os.pathsep + os.environ["PATH"])
    environment.pop("PLUCKOR_EDITOR", None)
    try:
        for command, shown in steps(lines):
            run = subprocess.run(["bash", "-c", command], cwd=home, env=environment, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=60)
            printed = run.stdout.replace(home, SHOWN_HOME).splitlines()
            if printed != shown:
                return "$ %s\nprints:\n%s\nbut the document says:\n%s" % (
                    command, "\n".join(printed), "\n".join(shown))
            failure_shown = any(line.startswith("pluckor-cli: ") for line in shown)
            if run.returncode != 0 and not failure_shown:
                return "$ %s\nexits with %d" % (command, run.returncode)
        return ""
    finally:
        shutil.rmtree(home)


def main():
    passed = failed = 0
    for path in DOCUMENTS:
        found, stray = examples(path)
        for number in stray:
            print("%s:%d: a command prompt outside a fenced block, which nothing runs" % (path, number))
            failed += 1
        for number, lines in found:
            difference = run_block(lines)
            if difference:
                print("%s:%d: the example does not do what it says\n%s\n" % (path, number, difference))
                failed += 1
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
