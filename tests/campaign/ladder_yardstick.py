# Reads a ladder campaign's table.csv and reports back and recomputes each
# sequence's PSNR BD-rates with numpy and scipy: the hull cells from the
# upper convex hulls of all rungs' (kbit/s, quality) points (Andrew's
# monotone chain, built right to left, popping on a cross product <= 0),
# each rung's cells from its own points. Prints one line per fault and the
# count; exits 1 where there is any.
#   python3 ladder_yardstick.py OUT ANCHOR
import csv, json, math, pathlib, sys
import numpy as np
sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bd_yardstick import pchip_bd_rate

out, anchor = pathlib.Path(sys.argv[1]), sys.argv[2]
faults = []
points = {}  # (sequence, config, column) -> [(rung, kbps, quality)]
for row in csv.DictReader(open(out / "manifest.csv")):
    name = pathlib.Path(row["encode"]).name
    report = json.loads((out / "reports" / row["sequence"] / row["config"] / (name + ".json")).read_text())
    summary = report["summary"]
    if summary["scale"]["rec_width"] != int(row["rung"].split("x")[0]):
        faults.append("%s: the report's rec_width is not its rung's" % name)
    for column in ("y", "u", "v", "all"):
        points.setdefault((row["sequence"], row["config"], column), []).append(
            (row["rung"], summary["encoded"]["rec"]["rate"]["kbps"], summary["psnr"]["mean"][column]))

def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

def hull(found):
    found = sorted(found)
    upper = []
    for p in reversed(found):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    upper.reverse()
    while len(upper) >= 2 and upper[0][0] == upper[1][0]:
        upper.pop(0)
    best = max(range(len(upper)), key=lambda k: (upper[k][1], -k))
    return upper[:best + 1]

def bd_rate(a, t):
    a, t = np.array(sorted(a)), np.array(sorted(t))
    if len(a) < 2 or len(t) < 2 or np.any(np.diff(a[:, 0]) <= 0) or np.any(np.diff(t[:, 0]) <= 0):
        return None
    return pchip_bd_rate(a, t)

def expected(sequence, config, column, cell_range):
    a = points[(sequence, anchor, column)]
    t = points[(sequence, config, column)]
    if cell_range == "hull":
        return bd_rate(hull([p[1:] for p in a]), hull([p[1:] for p in t]))
    rung = cell_range.split(":")[0]
    a = sorted(p[1:] for p in a if p[0] == rung)
    t = sorted(p[1:] for p in t if p[0] == rung)
    part = cell_range.split(":")[1] if ":" in cell_range else "all"
    pick = {"all": slice(None), "high": slice(2, None), "med": slice(1, 5), "low": slice(0, 4)}[part]
    return bd_rate(a[pick], t[pick])

checked = 0
ranges = set()
for cell in csv.DictReader(open(out / "table.csv")):
    if cell["sequence"].startswith(("mean", "min", "max")) or cell["metric"] != "psnr" or cell["method"] != "pchip":
        continue
    ranges.add(cell["range"])
    want = expected(cell["sequence"], cell["config"], cell["column"], cell["range"])
    got = float(cell["bd_rate"]) if cell["bd_rate"] != "" else None
    checked += 1
    if (want is None) != (got is None) or (want is not None and not math.isclose(want, got, rel_tol=1e-9, abs_tol=1e-9)):
        faults.append("%s %s %s %s: table %s, yardstick %s" % (cell["sequence"], cell["config"], cell["column"],
                                                              cell["range"], got, want))
if "all" in ranges or "hull" not in ranges:
    faults.append("ranges %s: a ladder has hull cells and no all" % sorted(ranges))
for line in faults:
    print(line)
print("%d cells checked; %d faults" % (checked, len(faults)))
sys.exit(1 if faults else 0)
