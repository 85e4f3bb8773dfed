#!/usr/bin/env python3
"""Writes the page's worker (sw.js) from its template: the list of files it keeps
for playing offline, and a version made from their contents, so that every build
that changes a file is a new worker with a copy of its own.

The files are those named on the command line, and every file of the page that
the manifests given with --manifest name (the fonts and pictures the build made),
so that a file left over from an earlier build is never kept."""
import argparse
import hashlib
import json
import os
import sys


def named_files(value, page):
    """Every string in a manifest that is the path of a file of the page."""
    if isinstance(value, dict):
        for v in value.values():
            yield from named_files(v, page)
    elif isinstance(value, list):
        for v in value:
            yield from named_files(v, page)
    elif isinstance(value, str) and os.path.isfile(os.path.join(page, value)):
        yield value


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--page", required=True, help="the built page's folder")
    ap.add_argument("--template", required=True, help="the worker's source, with @VERSION@ and @FILES@")
    ap.add_argument("--out", required=True, help="the worker to write")
    ap.add_argument("--manifest", action="append", default=[], help="a JSON file of the page naming more files")
    ap.add_argument("files", nargs="*", help="files of the page, relative to it")
    args = ap.parse_args()

    files = set(args.files)
    for m in args.manifest:
        with open(m, encoding="utf-8") as f:
            files.update(named_files(json.load(f), args.page))
    missing = [f for f in files if not os.path.isfile(os.path.join(args.page, f))]
    if missing:
        sys.exit(f"offline.py: not in {args.page}: {', '.join(sorted(missing))}")

    version = hashlib.sha256()
    for f in sorted(files):
        version.update(f.encode() + b"\0")
        with open(os.path.join(args.page, f), "rb") as data:
            version.update(hashlib.sha256(data.read()).digest())
    with open(args.template, encoding="utf-8") as f:
        text = f.read()
    for mark in ("@VERSION@", "@FILES@"):
        if mark not in text:
            sys.exit(f"offline.py: {args.template} has no {mark}")
    text = text.replace("@VERSION@", version.hexdigest()[:16])
    # The page itself is kept under the address it is opened by, its folder.
    kept = ["./" if f == "index.html" else f for f in sorted(files)]
    text = text.replace("@FILES@", ", ".join(json.dumps(f) for f in kept))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
