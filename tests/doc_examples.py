#!/usr/bin/env python3
"""Runs every example of a document, in order, in a directory that holds what
the project ships (examples/), and compares what the terminal shows with
what the document shows.

An example is an indented code block. In it, a line "$ COMMAND" is run, and
the lines after it, up to the next "$ " line, are what it shows: standard
output and standard error as they appear, one stream after the other as the
program writes them. A line "..." stands for any number of lines. A block of
lines that begin "thermtab" with no "$ " is run too, its output not shown,
and must succeed (status 0, or 4 where it is --check or --read).

  doc_examples.py DOCUMENT RUN_DIR BIN_DIR
"""
import os
import re
import subprocess
import sys


def blocks(lines):
    """The indented code blocks: lists of (line number, text without the indent)."""
    found, block, indent = [], [], None
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"^( {4,})(\S.*)?$", line)
        if block and line.strip() == "":
            # A blank line stays in the block when the block goes on after it.
            j = i
            while j < len(lines) and lines[j].strip() == "":
                j += 1
            if j < len(lines) and lines[j].startswith(" " * indent) and not lines[j].startswith(" " * indent + "- "):
                block.extend((k + 1, "") for k in range(i, j))
                i = j
                continue
            found.append(block)
            block, indent = [], None
        elif m and m.group(2) is not None and (block or not lines[i - 1].strip() or i == 0):
            if not block:
                indent = len(m.group(1))
            if line.startswith(" " * indent):
                block.append((i + 1, line[indent:]))
            else:
                found.append(block)
                block, indent = [], None
                continue
        elif block:
            found.append(block)
            block, indent = [], None
        i += 1
    if block:
        found.append(block)
    return found


def examples(lines):
    """(line, command, shown lines or None) in document order."""
    for block in blocks(lines):
        texts = [t for _, t in block]
        if any(t.startswith("$ ") for t in texts):
            current = None
            for number, text in block:
                if text.startswith("$ "):
                    if current:
                        yield current
                    current = (number, text[2:], [])
                elif current:
                    current[2].append(text)
            if current:
                yield current
        else:
            for number, text in block:
                if re.match(r"^thermtab( |-plot |$)", text) and not text.startswith("thermtab:"):
                    yield (number, text, None)


def matches(shown, got):
    """Whether `got` is `shown`, a "..." line standing for any lines."""
    if not shown:
        return not got
    if shown[0] == "...":
        return any(matches(shown[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and got[0] == shown[0] and matches(shown[1:], got[1:])


def main():
    document, run_dir, bin_dir = sys.argv[1:]
    lines = open(document, encoding="utf-8").read().split("\n")
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    failures, count = 0, 0
    for number, command, shown in examples(lines):
        count += 1
        run = subprocess.run(["bash", "-c", command], cwd=run_dir, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        got = run.stdout.decode("utf-8", "replace").split("\n")
        if got and got[-1] == "":
            got.pop()
        where = f"{document}:{number}: {command}"
        if shown is None:
            if run.returncode == 0 or (run.returncode == 4 and re.search(r"--check|--read", command)):
                continue
            print(f"{where}: status {run.returncode}\n" + "\n".join(got), file=sys.stderr)
            failures += 1
            continue
        while shown and shown[-1] == "":
            shown = shown[:-1]
        if run.returncode not in (0, 3, 4):
            print(f"{where}: status {run.returncode}", file=sys.stderr)
            failures += 1
        if not matches(shown, got):
            print(f"{where}: shows\n" + "\n".join("  | " + s for s in shown) + "\nbut the terminal shows\n" +
                  "\n".join("  | " + g for g in got), file=sys.stderr)
            failures += 1
    print(f"{document}: {count} examples, {failures} differ", file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
