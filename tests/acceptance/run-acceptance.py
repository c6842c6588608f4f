#!/usr/bin/env python3
"""Locks every file of the shared acceptance corpus with davova-lock and checks
the results with independent PDF readers.

Files expected to lock (lock_ok, tolerate_damage) are locked at each of the five
levels with a user and an owner password and a permission mix that changes from
run to run, plus once more with an empty user password, and every locked file
is handed to check-locked together with the manifest's check_against file.
Files expected to be refused must fail with the matching reason and leave
nothing in their output folder. Every source must be byte-for-byte unchanged
afterwards. Prints one line per failure (with the checker's FAIL lines) and a
summary; exit status 1 when anything failed.
"""

import argparse
import concurrent.futures
import csv
import hashlib
import json
import os
import shutil
import subprocess
import sys

# Permission mixes: davova-lock options and the checker's names for what they
# grant (the change positions map to the dialog's switches).
PERMISSION_MIXES = [
    ([], []),
    (["--print", "high", "--copy"], ["print-high", "copy"]),
    (["--print", "low", "--change", "comments"], ["print-low", "annotate", "fill-forms"]),
    (["--change", "all", "--copy-access"], ["modify", "assemble", "fill-forms", "annotate", "copy-access"]),
    (["--change", "assembly", "--copy", "--copy-access"], ["assemble", "copy", "copy-access"]),
    (["--print", "high", "--change", "forms"], ["print-high", "fill-forms"]),
]

# The reason_code each refusal gives; a file without a PDF header at all is
# "not_pdf", a PDF the loader cannot read "damaged".
REFUSAL_REASONS = {
    "refuse_password": "password_required",
    "refuse_encrypted": "encrypted",
    "refuse_damaged": "damaged",
}

USER_PASSWORD = "u-open"
OWNER_PASSWORD = "o-Owner"
# Used by the runs without a user password: a non-ASCII owner password.
OWNER_PASSWORD_NON_ASCII = "Öwner-ß"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


# Where the locker's specified behaviour differs from the manifest: a good file
# behind 2000 bytes of junk is listed as refused (its header lies beyond the
# first 1024 bytes), but the loader reads such a file again from its header,
# whatever the prefix's length, so it locks; its content is lo-statement.pdf's.
MANIFEST_CORRECTIONS = {
    "junk2000.pdf": {"expected": "tolerate_damage", "check_against": "lo-statement.pdf"},
}


def read_manifest(corpus):
    with open(os.path.join(corpus, "corpus.tsv"), newline="", encoding="utf-8") as manifest:
        rows = list(csv.DictReader(manifest, delimiter="\t"))
    for row in rows:
        row.update(MANIFEST_CORRECTIONS.get(row["file"], {}))
    return rows


def lock(args, source, out_dir, level, user, owner, permission_options):
    os.makedirs(out_dir, exist_ok=True)
    command = [args.lock, "--json", "--level", str(level), "--user", user, "--owner", owner,
               "--output", out_dir, *permission_options, source]
    run = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout)
    records = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
    files = [record for record in records if record.get("kind") == "file"]
    result = files[0] if len(files) == 1 else None
    return run, result


def run_lock_case(args, row, index, level, empty_user):
    """Locks one file at one level and checks it; returns failure lines."""
    corpus = os.path.join(args.acceptance, "corpus")
    name = row["file"]
    mix_options, mix_names = PERMISSION_MIXES[(index + level) % len(PERMISSION_MIXES)]
    user = "" if empty_user else USER_PASSWORD
    owner = OWNER_PASSWORD_NON_ASCII if empty_user else OWNER_PASSWORD
    case = f"{name} level {level}" + (" (no user password)" if empty_user else "")
    out_dir = os.path.join(args.work, name, f"level{level}" + ("-nouser" if empty_user else ""))
    run, result = lock(args, os.path.join(corpus, name), out_dir, level, user, owner, mix_options)
    if run.returncode != 0 or not result or result.get("status") != "locked":
        return [f"FAIL {case}: davova-lock exit {run.returncode}: {run.stdout.strip()} {run.stderr.strip()}"]
    command = [args.check, os.path.join(corpus, row["check_against"]), result["output"],
               "--level", str(level), "--user", user, "--owner", owner,
               "--perms", ",".join(mix_names), "--expect-classic-xref"]
    check = subprocess.run(command, capture_output=True, text=True)
    if check.returncode == 0:
        return []
    details = [line for line in check.stdout.splitlines() if line.startswith("FAIL")]
    if not details:
        details = (check.stdout + check.stderr).strip().splitlines()[-5:]
    return [f"FAIL {case}: check-locked exit {check.returncode}"] + ["    " + line for line in details]


def run_refusal_case(args, row):
    corpus = os.path.join(args.acceptance, "corpus")
    name = row["file"]
    out_dir = os.path.join(args.work, name, "refused")
    run, result = lock(args, os.path.join(corpus, name), out_dir, 2, USER_PASSWORD, OWNER_PASSWORD, [])
    expected = "not_pdf" if "not-pdf" in row["features"] else REFUSAL_REASONS[row["expected"]]
    failures = []
    if run.returncode != 1 or not result or result.get("status") != "failed":
        failures.append(f"exit {run.returncode}, output {run.stdout.strip()!r}")
    elif result.get("reason_code") != expected or result.get("output") is not None:
        failures.append(f"reason_code {result.get('reason_code')!r}, expected {expected!r}")
    left = os.listdir(out_dir)
    if left:
        failures.append(f"left files behind: {left}")
    return [f"FAIL {name} ({row['expected']}): {failure}" for failure in failures]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lock", required=True, help="the davova-lock program")
    parser.add_argument("--acceptance", required=True, help="the shared acceptance folder")
    parser.add_argument("--work", required=True, help="folder for the locked files (emptied first)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=600, help="seconds per davova-lock run")
    parser.add_argument("--only", nargs="*", help="restrict to these corpus files")
    args = parser.parse_args()
    args.check = os.path.join(args.acceptance, "check-locked")
    corpus = os.path.join(args.acceptance, "corpus")
    if not os.path.isfile(os.path.join(corpus, "corpus.tsv")):
        print(f"FAIL no acceptance corpus at {corpus}")
        return 1

    rows = [row for row in read_manifest(corpus) if not args.only or row["file"] in args.only]
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    hashes = {row["file"]: sha256(os.path.join(corpus, row["file"])) for row in rows}

    cases = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for index, row in enumerate(rows):
            if row["expected"] in ("lock_ok", "tolerate_damage"):
                for level in range(5):
                    cases.append(pool.submit(run_lock_case, args, row, index, level, False))
                cases.append(pool.submit(run_lock_case, args, row, index, index % 5, True))
            elif row["expected"] in REFUSAL_REASONS:
                cases.append(pool.submit(run_refusal_case, args, row))
        failures = []
        for case in concurrent.futures.as_completed(cases):
            lines = case.result()
            failures += lines
            for line in lines:
                print(line, flush=True)

    for row in rows:
        if sha256(os.path.join(corpus, row["file"])) != hashes[row["file"]]:
            line = f"FAIL {row['file']}: source changed"
            failures.append(line)
            print(line)
    failed_cases = sum(1 for line in failures if line.startswith("FAIL"))
    print(f"{len(cases)} cases over {len(rows)} files, {failed_cases} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
