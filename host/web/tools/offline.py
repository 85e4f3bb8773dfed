#!/usr/bin/env python3
"""Writes what lets the page play without a server's help.

sw.js, the worker, from its template: the list of files it keeps for playing
offline, and a version made from their contents, so that every build that
changes a file is a new worker with a copy of its own. The files are those named
on the command line, and every file of the page that the manifests given with
--manifest name (the fonts and pictures the build made), so that a file left
over from an earlier build is never kept.

local.js (--local), for a page opened as a file, which a browser lets fetch
nothing: the manifests as they are, and the files the page fetches as bytes
(--local-bytes, and every file that a --local-bytes-named-in manifest names) in
base64, all in one script that sets botoronLocal."""
import argparse
import base64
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
    ap.add_argument("--local", help="local.js to write")
    ap.add_argument("--local-bytes", action="append", default=[], help="a file of the page local.js carries")
    ap.add_argument("--local-bytes-named-in", action="append", default=[],
                    help="a manifest of the page whose files local.js carries")
    args = ap.parse_args()
    if args.local:
        write_local(args)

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


def write_local(args):
    data = {}
    for m in args.manifest:
        with open(m, encoding="utf-8") as f:
            data[os.path.relpath(m, args.page)] = json.load(f)
    carried = set(args.local_bytes)
    for m in args.local_bytes_named_in:
        with open(m, encoding="utf-8") as f:
            carried.update(named_files(json.load(f), args.page))
    for name in sorted(carried):
        with open(os.path.join(args.page, name), "rb") as f:
            data[name] = base64.b64encode(f.read()).decode("ascii")
    with open(args.local, "w", encoding="utf-8") as f:
        f.write("// What the page fetches, for a page opened as a file. Written by the build.\n")
        f.write("self.botoronLocal = " + json.dumps(data, ensure_ascii=False, separators=(",", ":")) + ";\n")


if __name__ == "__main__":
    main()
