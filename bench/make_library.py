#!/usr/bin/env python3
"""Deterministic generator of a benchmark function library and its tar peer.

Writes into --out DIR:
  lib.qfl    a function library (SQLite, application_id 'QFL1', user_version 1)
             with N functions of about 1.5 KB source each, spread evenly over
             --groups groups two levels deep ("g03;s41"), names unique per group;
  tree.tar   (unless --no-tar) a tar of exactly the tree that
             `quillsep lib.qfl out '*' /d` writes: g03/s41/<name>.qef, the same
             bytes, the same modification times, directories included;
  meta.json  counts and the total bytes of all source texts.

The modification times are local times with even seconds (the file date the
tool sets has a resolution of two seconds) between 08:00 and 19:59, so that no
daylight-saving change makes a local time ambiguous; the tar holds the same
instants, converted with this process's time zone (run with the same TZ as the
tool). Same arguments, same seed: same bytes.
"""

import argparse
import grp
import io
import json
import os
import pwd
import random
import sqlite3
import sys
import tarfile
import time

APPLICATION_ID = 1363561521  # 'QFL1'

VERBS = ["Calc", "Get", "Set", "Load", "Save", "Check", "Build", "Find", "Make",
         "Read", "Write", "Parse", "Format", "Update", "Delete", "Insert", "Merge",
         "Split", "Sort", "Count", "Sum", "Map", "Filter", "Convert", "Validate",
         "Round", "Scale", "Copy", "Move", "Open", "Close", "Post", "Print"]
NOUNS = ["Tax", "Price", "Order", "Invoice", "Customer", "Account", "Balance",
         "Rate", "Item", "Stock", "Date", "Period", "Ledger", "Entry", "Total",
         "Discount", "Margin", "Budget", "Report", "Table", "Row", "Column",
         "Range", "Sheet", "Value", "Index", "Key", "Name", "Text", "Record",
         "Field", "Amount", "Currency", "Vendor", "Payment", "Due", "Limit"]

# Lines a function body is made of; {a}, {b}, {n} and {v} vary per line.
BODY_LINES = [
    "  {a} := {b} + {n};",
    "  {a} := {b} * {n} / 100;",
    "  if {a} > {b} then",
    "    {a} := {b};",
    "  else",
    "    {a} := {a} - {n};",
    "  end;",
    "  for i := 1 to {n} do",
    "    {a} := {a} + Cell(i, {n});",
    "  next;",
    "  while {a} < {b} do {a} := {a} * 2;",
    "  // {v} the {b} before it is posted",
    "  {a} := Round({b}, 2);",
    "  {a} := Lookup(\"{v}\", {b}, {n});",
    "  if IsEmpty({a}) then return 0;",
    "  {a} := IIf({b} >= {n}, {b}, {n});",
    "  {a} := Text({b}, \"0.00\") & \" {v}\";",
    "  Log(\"{v}: \" & Text({a}));",
    "  {a} := Max({a}, {b}) - Min({a}, {n});",
    "  {a} := DateAdd(\"d\", {n}, {b});",
    "  case {a} of",
    "    {n}: {b} := {a} * 1.{n};",
    "  end case;",
    "  {a} := Sum({b}:{v}{n});",
    "  result := {a};",
]
VARS = ["amount", "rate", "total", "net", "gross", "qty", "price", "base",
        "factor", "limit", "due", "vat", "sum", "acc", "x", "y", "row", "col"]


def group_names(groups, top):
    if groups % top != 0:
        sys.exit(f"--groups {groups} is not a multiple of --top {top}")
    sub = groups // top
    tw = max(2, len(str(top - 1)))
    sw = max(2, len(str(sub - 1)))
    return [(f"g{t:0{tw}d}", f"s{s:0{sw}d}") for t in range(top) for s in range(sub)]


def make_source(rng, name, line_pool):
    target = rng.randint(850, 1850)  # with the last lines added: 1.5 KB on average
    parts = [f"function {name}({rng.choice(VARS)}, {rng.choice(VARS)})",
             f"// {name}: generated benchmark function",
             f"  var {rng.choice(VARS)}, {rng.choice(VARS)}, result;"]
    size = sum(len(p) + 1 for p in parts)
    while size < target:
        for line in rng.choices(line_pool, k=8):
            parts.append(line)
            size += len(line) + 1
    parts.append("end;")
    parts.append("")
    return "\n".join(parts)


def make_line_pool(rng, count=4000):
    pool = []
    for _ in range(count):
        t = rng.choice(BODY_LINES)
        pool.append(t.format(a=rng.choice(VARS), b=rng.choice(VARS),
                             n=rng.randint(1, 999), v=rng.choice(NOUNS)))
    return pool


def make_stamp(rng):
    year = rng.randint(2005, 2024)
    month = rng.randint(1, 12)
    day = rng.randint(1, 28)
    hour = rng.randint(8, 19)
    minute = rng.randint(0, 59)
    second = rng.randrange(0, 60, 2)
    text = f"{year:04d}-{month:02d}-{day:02d} {hour:02d}:{minute:02d}:{second:02d}"
    epoch = int(time.mktime((year, month, day, hour, minute, second, 0, 0, -1)))
    return text, epoch


def generate(count, groups, top, seed, shuffle):
    """Yields (position, name, group_path, modified, epoch, source) in list order."""
    rng = random.Random(seed)
    line_pool = make_line_pool(rng)
    gnames = group_names(groups, top)
    order = list(range(count))
    if shuffle:
        rng.shuffle(order)
    # Function k goes to group k * groups // count: every group gets an equal
    # share, and in the default order a group's functions stand together (the
    # order a library packed from a tree has).
    per_group = {}
    for position, k in enumerate(order, start=1):
        g = k * groups // count
        idx = per_group.get(g, 0)
        per_group[g] = idx + 1
        name = f"{VERBS[rng.randrange(len(VERBS))]}{NOUNS[rng.randrange(len(NOUNS))]}{idx}"
        top_name, sub_name = gnames[g]
        modified, epoch = make_stamp(rng)
        yield position, name, f"{top_name};{sub_name}", modified, epoch, make_source(rng, name, line_pool)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--count", type=int, default=100_000, help="number of functions (100000)")
    ap.add_argument("--groups", type=int, default=1000, help="number of groups (1000)")
    ap.add_argument("--top", type=int, default=10, help="first-level groups; groups/top second-level each (10)")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--shuffle", action="store_true", help="interleave the groups in list order")
    ap.add_argument("--no-tar", action="store_true", help="write no tree.tar")
    ap.add_argument("--out", required=True, help="directory to write into")
    args = ap.parse_args()
    if args.count < 1 or args.groups < 1:
        sys.exit("--count and --groups must be positive")

    os.makedirs(args.out, exist_ok=True)
    lib_path = os.path.join(args.out, "lib.qfl")
    tar_path = os.path.join(args.out, "tree.tar")
    for p in (lib_path + ".tmp", tar_path + ".tmp"):
        if os.path.exists(p):
            os.remove(p)

    db = sqlite3.connect(lib_path + ".tmp", isolation_level=None)
    db.execute("PRAGMA journal_mode = OFF")
    db.execute("PRAGMA synchronous = OFF")
    db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
    db.execute("PRAGMA user_version = 1")
    db.execute("CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, "
               "group_path TEXT, modified TEXT, source TEXT)")

    tar = None
    if not args.no_tar:
        tar = tarfile.open(tar_path + ".tmp", "w", format=tarfile.GNU_FORMAT)
    uid, gid = os.getuid(), os.getgid()
    uname, gname = pwd.getpwuid(uid).pw_name, grp.getgrgid(gid).gr_name
    dir_mtime = int(time.mktime((2025, 1, 1, 12, 0, 0, 0, 0, -1)))
    seen_dirs = set()

    def add_dir(path):
        if path in seen_dirs:
            return
        seen_dirs.add(path)
        ti = tarfile.TarInfo(path)
        ti.type = tarfile.DIRTYPE
        ti.mode = 0o755
        ti.mtime = dir_mtime
        ti.uid, ti.gid, ti.uname, ti.gname = uid, gid, uname, gname
        tar.addfile(ti)

    source_bytes = 0
    started = time.time()
    db.execute("BEGIN")
    batch = []
    for position, name, group_path, modified, epoch, source in generate(
            args.count, args.groups, args.top, args.seed, args.shuffle):
        data = source.encode("ascii")
        source_bytes += len(data)
        batch.append((position, name, group_path, modified, data.decode("ascii")))
        if tar is not None:
            top_name, sub_name = group_path.split(";")
            add_dir(top_name)
            add_dir(f"{top_name}/{sub_name}")
            ti = tarfile.TarInfo(f"{top_name}/{sub_name}/{name}.qef")
            ti.size = len(data)
            ti.mtime = epoch
            ti.mode = 0o644
            ti.uid, ti.gid, ti.uname, ti.gname = uid, gid, uname, gname
            tar.addfile(ti, io.BytesIO(data))
        if len(batch) >= 10_000:
            db.executemany("INSERT INTO functions VALUES (?,?,?,?,?)", batch)
            batch.clear()
    if batch:
        db.executemany("INSERT INTO functions VALUES (?,?,?,?,?)", batch)
    db.execute("COMMIT")
    db.close()
    os.replace(lib_path + ".tmp", lib_path)
    if tar is not None:
        tar.close()
        os.replace(tar_path + ".tmp", tar_path)

    meta = {"count": args.count, "groups": args.groups, "top": args.top, "seed": args.seed,
            "shuffle": args.shuffle, "source_bytes": source_bytes,
            "tz": os.environ.get("TZ", ""), "tar": tar is not None,
            "seconds": round(time.time() - started, 1)}
    with open(os.path.join(args.out, "meta.json"), "w") as f:
        json.dump(meta, f, indent=1)
    print(json.dumps(meta))


if __name__ == "__main__":
    main()
