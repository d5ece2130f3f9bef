#!/usr/bin/env python3
"""Measuring helpers for bench/run.sh (python3, stdlib only).

  bench.py alternate --plan PLAN.json --rounds N --out RESULT.json
      Runs the commands of PLAN in alternation, A B C A B C ..., N rounds.
      Every round is one `hyperfine --runs 1` call over all commands (hyperfine
      runs its commands in the given order, so one call is one A B C pass); the
      first round also does hyperfine's `--warmup 1`. Each command has its own
      `--prepare`, which runs outside the timed part. Medians, minima and maxima
      over the rounds go to RESULT.json together with the ratios PLAN asks for.
  bench.py memory --label L --bound-bytes B --out RESULT.json --cwd D -- CMD...
      One run of CMD under /usr/bin/time -v (stdout to D/memory.log); the peak
      resident set size against the bound.
  bench.py strace --label L --files N --out RESULT.json --cwd D -- CMD...
      One run of CMD under `strace -c -f`; system calls per extracted file.
  bench.py table RESULT.json...
      The one table of all results, and the system calls per file.

PLAN.json: {"title": str, "cwd": dir, "stdout": file,
            "commands": [{"id", "label", "cmd", "prepare"}...],
            "ratios": [{"num": id, "den": [id, ...], "goal": max or null,
                        "name": str}...]}
A ratio is median(num) / sum of median(den): several den ids add up (for a
budget such as "select-nothing run plus one stat a file").
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile


def cmd_alternate(args):
    with open(args.plan) as f:
        plan = json.load(f)
    cmds = plan["commands"]
    times = {c["id"]: [] for c in cmds}
    cwd = plan["cwd"]
    stdout_file = os.path.join(cwd, plan.get("stdout", "stdout.log"))
    with tempfile.TemporaryDirectory() as tmp:
        for r in range(args.rounds):
            export = os.path.join(tmp, f"round{r}.json")
            hf = ["hyperfine", "--runs", "1", "--style", "none", "--export-json", export,
                  f"--output={stdout_file}"]
            if r == 0:
                hf += ["--warmup", "1"]
            for c in cmds:
                hf += ["--prepare", c.get("prepare") or "true"]
            hf += [c["cmd"] for c in cmds]
            res = subprocess.run(hf, cwd=cwd, stdout=subprocess.DEVNULL)
            if res.returncode != 0:
                sys.exit(f"hyperfine failed in round {r} of {plan['title']!r}")
            with open(export) as f:
                data = json.load(f)
            for c, result in zip(cmds, data["results"]):
                times[c["id"]].extend(result["times"])
            line = "  ".join(f"{c['id']}={times[c['id']][-1]:.3f}s" for c in cmds)
            print(f"  [{plan['title']}] round {r + 1}/{args.rounds}: {line}", flush=True)

    rows = []
    med = {}
    for c in cmds:
        t = times[c["id"]]
        med[c["id"]] = statistics.median(t)
        rows.append({"kind": "time", "id": c["id"], "label": c["label"], "median": med[c["id"]],
                     "min": min(t), "max": max(t), "runs": len(t), "times": t})
    ratios = []
    labels = {c["id"]: c["label"] for c in cmds}
    for q in plan.get("ratios", []):
        den = sum(med[d] for d in q["den"])
        value = med[q["num"]] / den
        goal = q.get("goal")
        ratios.append({"name": q.get("name", ""), "num": q["num"], "num_label": labels[q["num"]],
                       "den": q["den"], "den_label": " + ".join(labels[d] for d in q["den"]),
                       "ratio": value, "goal": goal,
                       "pass": None if goal is None else value <= goal})
    out = {"kind": "alternate", "title": plan["title"], "rounds": args.rounds, "rows": rows,
           "ratios": ratios}
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)


def cmd_memory(args):
    cmd = args.cmd[1:] if args.cmd and args.cmd[0] == "--" else args.cmd
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf, \
            open(os.path.join(args.cwd, "memory.log"), "w") as log:
        import time as _time
        t0 = _time.perf_counter()
        res = subprocess.run(["/usr/bin/time", "-v", "-o", tf.name] + cmd, cwd=args.cwd,
                             stdout=log, stdin=subprocess.DEVNULL)
        wall = _time.perf_counter() - t0
        text = tf.read()
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    if not m:
        sys.exit("no peak memory in /usr/bin/time output:\n" + text)
    rss = int(m.group(1)) * 1024
    bound = args.bound_bytes
    out = {"kind": "memory", "title": args.title, "label": args.label, "rss": rss, "bound": bound,
           "ratio": rss / bound, "pass": rss <= bound and res.returncode == 0,
           "exit": res.returncode, "wall": wall}
    if args.count_files:
        n = 0
        for _, _, files in os.walk(os.path.join(args.cwd, args.count_files)):
            n += sum(1 for name in files if name.endswith(".qef"))
        out["files"] = n
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)


def parse_strace_summary(text):
    calls = {}
    total = None
    for line in text.splitlines():
        parts = line.split()
        if len(parts) < 5 or not parts[0][0].isdigit():
            continue
        name = parts[-1]
        # Columns: %time seconds usecs/call calls [errors] syscall
        count = int(parts[3])
        errors = int(parts[4]) if len(parts) == 6 else 0
        if name == "total":
            total = count
        else:
            calls[name] = (count, errors)
    return total, calls


def cmd_strace(args):
    cmd = args.cmd[1:] if args.cmd and args.cmd[0] == "--" else args.cmd
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as tf, \
            open(os.path.join(args.cwd, "strace.log"), "w") as log:
        res = subprocess.run(["strace", "-c", "-f", "-o", tf.name] + cmd, cwd=args.cwd,
                             stdout=log, stdin=subprocess.DEVNULL)
        text = tf.read()
    if res.returncode != 0:
        sys.exit(f"strace run failed: {cmd}")
    total, calls = parse_strace_summary(text)
    out = {"kind": "strace", "label": args.label, "files": args.files, "total": total,
           "per_file": total / args.files,
           "calls": {k: {"calls": v[0], "errors": v[1], "per_file": v[0] / args.files}
                     for k, v in sorted(calls.items(), key=lambda kv: -kv[1][0])}}
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)


def fmt_s(t):
    return f"{t:.3f} s" if t >= 0.1 else f"{t * 1000:.1f} ms"


def cmd_table(args):
    results = []
    for path in args.results:
        with open(path) as f:
            results.append(json.load(f))
    header = ["Goal / group", "Command", "Median", "Min..max", "Peer", "Ratio", "Goal", "Result"]
    table = []
    for r in results:
        if r["kind"] == "alternate":
            title = f"{r['title']} ({r['rounds']} rounds)"
            for row in r["rows"]:
                table.append([title, row["label"], fmt_s(row["median"]),
                              f"{fmt_s(row['min'])}..{fmt_s(row['max'])}", "", "", "", ""])
                title = ""
            for q in r["ratios"]:
                row = next(x for x in r["rows"] if x["id"] == q["num"])
                goal = "" if q["goal"] is None else f"<= {q['goal']:g}"
                verdict = "" if q["pass"] is None else ("PASS" if q["pass"] else "FAIL")
                table.append([f"  {q['name']}", q["num_label"], fmt_s(row["median"]), "",
                              q["den_label"], f"{q['ratio']:.3f}", goal, verdict])
        elif r["kind"] == "memory":
            mib = 1024 * 1024
            extra = f", {r['files']} files" if "files" in r else ""
            table.append([r["title"], r["label"] + f" [peak RSS; {fmt_s(r['wall'])}{extra}; exit {r['exit']}]",
                          f"{r['rss'] / mib:.1f} MiB", "",
                          f"bound 1.15 x sources + 16 MiB = {r['bound'] / mib:.1f} MiB",
                          f"{r['ratio']:.3f}", "<= 1", "PASS" if r["pass"] else "FAIL"])
    widths = [max(len(str(row[i])) for row in table + [header]) for i in range(len(header))]
    line = lambda row: " | ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip()
    print(line(header))
    print("-+-".join("-" * w for w in widths))
    for row in table:
        print(line(row))

    straces = [r for r in results if r["kind"] == "strace"]
    if straces:
        print()
        print("System calls per extracted file (strace -c -f):")
        names = []
        for r in straces:
            for k in list(r["calls"])[:12]:
                if k not in names:
                    names.append(k)
        header = ["syscall"] + [r["label"] for r in straces]
        rows = [["TOTAL"] + [f"{r['per_file']:.2f}" for r in straces]]
        for k in names:
            cells = []
            for r in straces:
                c = r["calls"].get(k)
                cells.append("" if c is None else
                             f"{c['per_file']:.3f}" + (f" ({c['errors']} err)" if c["errors"] else ""))
            rows.append([k] + cells)
        widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
        print(line(header))
        print("-+-".join("-" * w for w in widths))
        for row in rows:
            print(line(row))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="sub", required=True)
    a = sub.add_parser("alternate")
    a.add_argument("--plan", required=True)
    a.add_argument("--rounds", type=int, default=7)
    a.add_argument("--out", required=True)
    m = sub.add_parser("memory")
    m.add_argument("--title", default="goal 4: peak memory")
    m.add_argument("--label", required=True)
    m.add_argument("--bound-bytes", type=int, required=True)
    m.add_argument("--count-files", help="count the .qef files below this directory afterwards")
    m.add_argument("--cwd", required=True)
    m.add_argument("--out", required=True)
    m.add_argument("cmd", nargs=argparse.REMAINDER)
    s = sub.add_parser("strace")
    s.add_argument("--label", required=True)
    s.add_argument("--files", type=int, required=True)
    s.add_argument("--cwd", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("cmd", nargs=argparse.REMAINDER)
    t = sub.add_parser("table")
    t.add_argument("results", nargs="+")
    args = ap.parse_args()
    {"alternate": cmd_alternate, "memory": cmd_memory, "strace": cmd_strace,
     "table": cmd_table}[args.sub](args)


if __name__ == "__main__":
    main()
