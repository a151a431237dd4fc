# Reads a campaign's table.xlsx (openpyxl), ctc.csv, summary.md (python-
# markdown) and reports back, and recomputes with numpy and scipy what the
# sheets show: the per-encode rows from the reports, the 6:1:1 columns from
# the planes, and every BD-rate of the Summary (each range, each class) from
# the reports' points. Prints one line per fault; exits 1 where there is any.
#   python3 sheets_yardstick.py OUT ANCHOR SOURCE     SOURCE: own or ctc
import csv, hashlib, json, math, pathlib, sys
import numpy as np
import openpyxl, markdown
from html.parser import HTMLParser
sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bd_yardstick import pchip_bd_rate

out, anchor, source = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
faults = []
COLUMNS = ["TestCfg", "EncodeMethod", "CodecName", "EncodePreset", "Class", "Name", "OrigRes", "FPS", "BitDepth",
           "CodedRes", "QP", "Bitrate(kbps)", "PSNR_Y", "PSNR_U", "PSNR_V", "SSIM_Y(dB)", "MS-SSIM_Y(dB)", "VMAF_Y",
           "VMAF_Y-NEG", "PSNR-HVS", "CIEDE2000", "APSNR_Y", "APSNR_U", "APSNR_V", "CAMBI", "EncT[s]", "DecT[s]",
           "EncInstr", "DecInstr", "EncCycles", "DecCycles", "EncMD5", "PSNR_YUV", "APSNR_YUV"]

def fault(text):
    faults.append(text)

def close(a, b, tolerance=1e-12):
    return a is not None and b is not None and math.isclose(a, b, rel_tol=tolerance, abs_tol=tolerance)

def number(text):
    return float(text) if text != "" else None

def file_kbps(report, row):
    size = (files / row["encode"]).stat().st_size
    return size * 8 / report["summary"]["encoded"]["rec"]["rate"]["seconds"] / 1000

manifest = list(csv.DictReader(open(out / "manifest.csv")))
# The manifest's paths are relative to the manifest the campaign was run on.
files = pathlib.Path(json.loads((out / "campaign.json").read_text())["manifest"]).parent
classes = []
for row in manifest:
    if row["category"] not in classes:
        classes.append(row["category"])
reports = {}
for row in manifest:
    name = pathlib.Path(row["encode"]).name
    reports[(row["sequence"], row["config"], row["point"])] = (
        json.loads((out / "reports" / row["sequence"] / row["config"] / (name + ".json")).read_text()), row)

# ctc.csv against the reports, figure by figure.
rows = list(csv.reader(open(out / "ctc.csv")))
if rows[0] != COLUMNS:
    fault("ctc.csv header %s" % rows[0])
def six_one_one(y, u, v):
    return (6 * y + u + v) / 8
def errors_six_one_one(y, u, v):
    return -10 * math.log10((6 * 10 ** (-y / 10) + 10 ** (-u / 10) + 10 ** (-v / 10)) / 8)
for values in rows[1:]:
    cell = dict(zip(COLUMNS, values))
    report, row = reports[(cell["Name"], cell["CodecName"], cell["QP"])]
    s = report["summary"]
    if source == "ctc":
        mean = s["ctc"]["mean"]
        expected = {"PSNR_Y": mean["psnr_y"], "PSNR_U": mean["psnr_cb"], "PSNR_V": mean["psnr_cr"],
                    "SSIM_Y(dB)": mean["float_ssim"], "MS-SSIM_Y(dB)": mean["float_ms_ssim"], "VMAF_Y": mean["vmaf"],
                    "VMAF_Y-NEG": mean["vmaf_neg"], "PSNR-HVS": mean["psnr_hvs"], "CIEDE2000": mean["ciede2000"],
                    "CAMBI": mean["cambi"], "APSNR_Y": s["ctc"]["aggregate"]["apsnr_y"],
                    "APSNR_U": s["ctc"]["aggregate"]["apsnr_cb"], "APSNR_V": s["ctc"]["aggregate"]["apsnr_cr"]}
        apsnr = errors_six_one_one(expected["APSNR_Y"], expected["APSNR_U"], expected["APSNR_V"])
    else:
        expected = {"PSNR_Y": s["psnr"]["mean"]["y"], "PSNR_U": s["psnr"]["mean"]["u"], "PSNR_V": s["psnr"]["mean"]["v"],
                    "SSIM_Y(dB)": s["ssim"]["mean_db"]["y"], "APSNR_Y": s["psnr"]["global"]["y"],
                    "APSNR_U": s["psnr"]["global"]["u"], "APSNR_V": s["psnr"]["global"]["v"]}
        for empty in ("MS-SSIM_Y(dB)", "VMAF_Y", "VMAF_Y-NEG", "PSNR-HVS", "CIEDE2000", "CAMBI"):
            if cell[empty] != "":
                fault("%s of %s is %s, not empty" % (empty, row["encode"], cell[empty]))
        # The planes' squared errors summed over the frames, 6:1:1.
        frames = json.loads((out / "reports" / row["sequence"] / row["config"] /
                             (pathlib.Path(row["encode"]).name + ".json")).read_text())["frames"]
        mse = [sum(f["sse"][p] for f in frames) / sum(f["samples"][p] for f in frames) for p in "yuv"]
        apsnr = 10 * math.log10(255 ** 2 / ((6 * mse[0] + mse[1] + mse[2]) / 8))
    expected["PSNR_YUV"] = six_one_one(expected["PSNR_Y"], expected["PSNR_U"], expected["PSNR_V"])
    expected["APSNR_YUV"] = apsnr
    # As the conditions' scripts take it: the bitstream file's size.
    expected["Bitrate(kbps)"] = file_kbps(report, row)
    for column, value in expected.items():
        if not close(number(cell[column]), value, 1e-12 if column != "APSNR_YUV" else 1e-9):
            fault("%s of %s: %s, not %r" % (column, row["encode"], cell[column], value))
    md5 = hashlib.md5((files / row["encode"]).read_bytes()).hexdigest()
    if cell["EncMD5"] != md5:
        fault("EncMD5 of %s: %s, not %s" % (row["encode"], cell["EncMD5"], md5))
    for empty in ("EncInstr", "DecInstr", "EncCycles", "DecCycles"):
        if cell[empty] != "":
            fault("%s is not empty" % empty)

# The workbook's config sheets hold ctc.csv's rows, numbers as numbers.
book = openpyxl.load_workbook(out / "table.xlsx")
configs = [anchor] + [c for c in dict.fromkeys(r["config"] for r in manifest) if c != anchor]
if book.sheetnames != configs + ["Summary"]:
    fault("sheets %s" % book.sheetnames)
csv_rows = {c: [r for r in rows[1:] if r[2] == c] for c in configs}
for config in configs:
    sheet = book[config]
    cells = list(sheet.iter_rows(values_only=True))
    if list(cells[0]) != COLUMNS:
        fault("%s header %s" % (config, cells[0]))
    if sheet.freeze_panes != "A2":
        fault("%s: header not frozen (%s)" % (config, sheet.freeze_panes))
    # The conditions' sheets' number formats, each cell holding the full
    # value; short codes centred, so that BitDepth and CodedRes stay apart.
    formats = {"Bitrate(kbps)": "0.00", "PSNR_Y": "0.0000", "PSNR_YUV": "0.0000", "APSNR_YUV": "0.0000",
               "SSIM_Y(dB)": "0.0000", "EncT[s]": "0.000", "DecT[s]": "0.000", "BitDepth": "General"}
    for column, form in formats.items():
        cell = sheet.cell(row=2, column=COLUMNS.index(column) + 1)
        if cell.value is not None and cell.number_format != form:
            fault("%s %s: number format %s, not %s" % (config, column, cell.number_format, form))
    for column in ("OrigRes", "FPS", "BitDepth", "CodedRes", "QP"):
        if sheet.cell(row=2, column=COLUMNS.index(column) + 1).alignment.horizontal != "center":
            fault("%s %s is not centred" % (config, column))
    if len(cells) - 1 != len(csv_rows[config]):
        fault("%s has %d rows, ctc.csv %d" % (config, len(cells) - 1, len(csv_rows[config])))
    for got, want in zip(cells[1:], csv_rows[config]):
        for column, g, w in zip(COLUMNS, got, want):
            if w == "":
                ok = g is None
            elif isinstance(g, (int, float)) and not isinstance(g, bool):
                ok = close(float(g), float(w), 1e-15)
            elif column in ("TestCfg", "EncodeMethod", "CodecName", "EncodePreset", "Class", "Name"):
                ok = str(g) == w  # names, even of digits alone
            else:
                ok = str(g) == w and not w.replace(".", "", 1).replace("-", "", 1).isdigit()
            if not ok:
                fault("%s %s: sheet %r, ctc.csv %r" % (config, column, g, w))

# Each sequence's BD-rates, recomputed from the reports' points.
# The summary takes libvmaf's set where the campaign measured it.
def quality(report, column):
    s = report["summary"]
    if source == "ctc":
        m = s["ctc"]["mean"]
        if column == "PSNR_YUV":
            return six_one_one(m["psnr_y"], m["psnr_cb"], m["psnr_cr"])
        return m[{"PSNR_Y": "psnr_y", "PSNR_U": "psnr_cb", "PSNR_V": "psnr_cr", "SSIM": "float_ssim", "VMAF": "vmaf"}[column]]
    if column == "PSNR_YUV":
        m = s["psnr"]["mean"]
        return six_one_one(m["y"], m["u"], m["v"])
    # The Summary takes SSIM in dB, as the conditions' sheets do.
    if column == "SSIM":
        return s["ssim"]["mean_db"]["y"] if sheets else s["ssim"]["mean"]["y"]
    metric, plane = {"PSNR_Y": ("psnr", "y"), "PSNR_U": ("psnr", "u"), "PSNR_V": ("psnr", "v")}[column]
    return s[metric]["mean"][plane]

# The Summary's rates are the files' sizes; table.json's the packets'.
sheets = True
def curve(sequence, config, column, points):
    rate = lambda k: file_kbps(*reports[k]) if sheets else reports[k][0]["summary"]["encoded"]["rec"]["rate"]["kbps"]
    found = [(rate(k), quality(reports[k][0], column)) for k in reports if k[0] == sequence and k[1] == config]
    found.sort()
    if points == "high": found = found[2:]
    if points == "med": found = found[1:5]
    if points == "low": found = found[:4]
    return np.array(found)

def bd_rate(sequence, config, column, points):
    return pchip_bd_rate(curve(sequence, anchor, column, points), curve(sequence, config, column, points))

def figure(sequence, config, column, points):
    if column == "wAverage":
        y, u, v = (bd_rate(sequence, config, c, points) for c in ("PSNR_Y", "PSNR_U", "PSNR_V"))
        return None if None in (y, u, v) else (6 * y + u + v) / 8
    return bd_rate(sequence, config, column, points)

sequences = list(dict.fromkeys((r["sequence"], r["category"]) for r in manifest))
def statistics(config, column, points, row):
    values = [figure(s, config, column, points) for s, c in sequences if row == "Overall" or c == row]
    there = [v for v in values if v is not None]
    if not there:
        return (None, None, None, "0/%d" % len(values))
    return (sum(there) / len(there), min(there), max(there), "%d/%d" % (len(there), len(values)))

# The Summary sheet: its blocks, one per tested config and range.
summary = list(book["Summary"].iter_rows(values_only=True))
blocks, r = {}, 0
while r < len(summary):
    title = summary[r][0]
    if not title:
        r += 1
        continue
    names = [summary[r + 1][1 + 4 * k] for k in range((len(summary[r + 1]) - 1) // 4) if summary[r + 1][1 + 4 * k]]
    body = {}
    r += 3
    while r < len(summary) and summary[r][0]:
        body[summary[r][0]] = {n: tuple(summary[r][1 + 4 * k: 5 + 4 * k]) for k, n in enumerate(names)}
        r += 1
    blocks[title] = body
checked = 0
table = json.loads((out / "table.json").read_text())["cells"]
for config in configs[1:]:
    for points in ("all", "high", "med", "low"):
        title = "%s against %s, %s points" % (config, anchor, points)
        if title not in blocks:
            fault("no Summary block %s" % title)
            continue
        for row in classes + ["Overall"]:
            for column in ("PSNR_Y", "PSNR_U", "PSNR_V", "PSNR_YUV", "wAverage", "SSIM"):
                got = blocks[title][row][column]
                want = statistics(config, column, points, row)
                checked += 1
                if got[3] != want[3] or any(not (g is None and w is None or close(g, w, 1e-9))
                                            for g, w in zip(got[:3], want[:3])):
                    fault("%s %s %s: sheet %s, scipy %s" % (title, row, column, got, want))
                # table.json's means, least and greatest of the range.
                if column == "PSNR_Y":
                    sheets = False
                    want = statistics(config, column, points, row)
                    sheets = True
                    name = {"Overall": ""}.get(row, ":" + row)
                    for stat, k in (("mean", 0), ("min", 1), ("max", 2)):
                        metric, plane = ("ctc", "psnr_y") if source == "ctc" else ("psnr", "y")
                        cell = [c for c in table if c["sequence"] == stat + name and c["config"] == config and
                                c["metric"] == metric and c["column"] == plane and c["range"] == points]
                        if len(cell) != 1 or not (cell[0]["bd_rate"] is None and want[k] is None or
                                                  close(cell[0]["bd_rate"], want[k], 1e-9)):
                            fault("table.json %s%s %s %s: %s, scipy %s" % (stat, name, config, points, cell, want[k]))

# summary.md, rendered: a table of Config, Class and the headlines, a row
# per class and Overall of each tested config, the averages to 2 decimals.
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(); self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag in ("td", "th"): self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th"): self.rows[-1].append(self.cell.strip()); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
parsed = Cells()
parsed.feed(markdown.markdown((out / "summary.md").read_text(), extensions=["tables"]))
# Under -m ctc the set's SSIM and VMAF are headlines too.
headlines = ["PSNR_Y", "PSNR_YUV", "SSIM"] + (["VMAF"] if source == "ctc" else [])
if not parsed.rows or parsed.rows[0][:2 + len(headlines)] != ["Config", "Class"] + headlines:
    fault("summary.md header %s" % (parsed.rows[:1],))
if len(parsed.rows) - 1 != len(configs[1:]) * (len(classes) + 1):
    fault("summary.md has %d rows" % (len(parsed.rows) - 1))
for line in parsed.rows[1:]:
    config, row = line[0], line[1]
    for k, column in enumerate(headlines):
        want, _, _, counted = statistics(config, column, "all", row)
        text = "n/a" if want is None else "%.2f" % want
        had, of = counted.split("/")
        if want is not None and had != of:
            text += " (%s of %s)" % (had, of)
        if line[2 + k] != text:
            fault("summary.md %s %s %s: %s, not %s" % (config, row, column, line[2 + k], text))
if checked == 0:
    fault("no Summary figure was checked")
for text in faults[:40]:
    print(text)
print("checked %d summary figures, %d rows; %d faults" % (checked, len(rows) - 1, len(faults)))
sys.exit(1 if faults else 0)
