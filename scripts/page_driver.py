# Opens a campaign's index.html in Debian's chromium, headless, through the
# DevTools protocol (python3-websocket), and checks it as a user would see it:
# no console error and no network request while it loads and is used; every
# BD-rate cell as table.json has it (to the digits shown) for each method and
# range; a sequence's click draws a curve per configuration and a point per
# encode; an encode's per-frame chart has a point per frame, each the
# report's value within the quantum. Prints one line per fault and the load
# time; exits 1 where there is any fault.
# With --load-only it opens the page and says how long the load took.
#   python3 page_driver.py [--load-only] OUT [SCREENSHOT_PREFIX]
import json, os, pathlib, re, shutil, subprocess, sys, tempfile, time, urllib.request
import websocket

arguments = [a for a in sys.argv[1:] if a != "--load-only"]
load_only = len(arguments) != len(sys.argv) - 1
out = pathlib.Path(arguments[0]).resolve()
shots = arguments[1] if len(arguments) > 1 else None
page_url = (out / "index.html").as_uri()
faults = []

profile = tempfile.mkdtemp()
browser = subprocess.Popen(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                            "--remote-debugging-port=0", "--user-data-dir=" + profile, "--window-size=1400,1000",
                            "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
try:
    port = None
    deadline = time.time() + 30
    while port is None and time.time() < deadline:
        line = browser.stderr.readline()
        found = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
        if found:
            port = int(found.group(1))
    if port is None:
        sys.exit("page driver: chromium did not start")
    targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
    target = next(t for t in targets if t["type"] == "page")
    socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=30)
    counter = [0]
    events = []

    def call(method, **params):
        counter[0] += 1
        socket.send(json.dumps({"id": counter[0], "method": method, "params": params}))
        while True:
            message = json.loads(socket.recv())
            if message.get("id") == counter[0]:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            events.append(message)

    def evaluate(expression):
        result = call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            faults.append("evaluating %s: %s" % (expression[:60], result["exceptionDetails"].get("text")))
            return None
        return result["result"].get("value")

    def settle(condition, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            if evaluate(condition):
                return True
            time.sleep(0.05)
        faults.append("never came true: " + condition)
        return False

    for domain in ("Network", "Runtime", "Log", "Page"):
        call(domain + ".enable")
    call("Page.navigate", url=page_url)
    while not any(e.get("method") == "Page.loadEventFired" for e in events):
        events.append(json.loads(socket.recv()))
    load_ms = evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd")
    compared = frames_checked = 0
    if load_only:
        faults += [] if load_ms is not None else ["no load time"]

    if not load_only:
        # Every BD-rate cell, per method and range, against table.json.
        table = json.loads((out / "table.json").read_text())
        ranges = evaluate("[...document.getElementById('range').options].map(o => o.value)")
        methods = evaluate("[...document.getElementById('method').options].map(o => o.value)")
        compared = 0
        for method in methods:
            for points in ranges:
                evaluate("(() => { for (const [id, v] of [['method', %s], ['range', %s]]) { const s = document.getElementById(id);"
                         " s.value = v; s.dispatchEvent(new Event('change')); } })()" % (json.dumps(method), json.dumps(points)))
                shown = evaluate("Object.fromEntries([...document.querySelectorAll('#bd-table td[data-key]')]"
                                 ".map(td => [td.dataset.key, [td.textContent, td.title]]))")
                for cell in table["cells"]:
                    if cell["method"] != method or cell["range"] != points:
                        continue
                    mean = cell["sequences"] is not None
                    if mean and (cell["sequence"].startswith("min") or cell["sequence"].startswith("max")):
                        continue
                    key = "|".join([("=" if mean else "") + cell["sequence"], cell["config"],
                                    cell["metric"] + ":" + cell["column"]])
                    if key not in shown:
                        faults.append("no cell %s (%s, %s)" % (key, method, points))
                        continue
                    text, title = shown[key]
                    if cell["bd_rate"] is None:
                        want, reason = "n/a", cell["reason"]
                        if title != reason:
                            faults.append("cell %s says %r on hover, not %r" % (key, title, reason))
                    else:
                        want = "%.2f" % cell["bd_rate"] + (" (%d/%d)" % (cell["points"], cell["sequences"]) if mean else "")
                    if text != want:
                        faults.append("cell %s (%s, %s): %r, table.json %r" % (key, method, points, text, want))
                    compared += 1
        # A ladder's main range is its hulls'.
        main = "hull" if any(c["range"] == "hull" for c in table["cells"]) else "all"
        evaluate("(() => { for (const [id, v] of [['method', %s], ['range', %s]]) { const s = document.getElementById(id);"
                 " s.value = v; s.dispatchEvent(new Event('change')); } })()" % (json.dumps(methods[0]), json.dumps(main)))
        if compared == 0:
            faults.append("no BD-rate cell compared")

        # A column's head sorts each class's sequences by it, and again the other way.
        for way in (1, -1):
            evaluate("document.querySelector('#bd-table th.sortable').click()")
            order = evaluate("(() => { const groups = []; for (const tr of document.querySelectorAll('#bd-table tbody tr')) {"
                             " if (tr.classList.contains('class')) groups.push([]); else if (!tr.classList.contains('mean')) {"
                             " const td = tr.querySelectorAll('td')[1]; groups[groups.length - 1].push("
                             "td.textContent === 'n/a' || td.textContent === '-' ? null : +td.textContent); } } return groups; })()")
            for group in order:
                known = [v for v in group if v is not None]
                if known != sorted(known, reverse=way < 0):
                    faults.append("sorting %s: %s" % ("up" if way > 0 else "down", group))

        # Each sequence's curves and points, and its first encode's frames.
        manifest = [line.split(",") for line in (out / "manifest.csv").read_text().splitlines()]
        data = evaluate("JSON.parse(document.getElementById('campaign-data').textContent)")
        frames_checked = 0
        for sequence in data["sequences"]:
            name = sequence["name"]
            evaluate("document.querySelector('a.sequence[data-sequence=%s]').click()" % json.dumps(name))
            column = data["columns"][0]
            curves = data["curves"][name]
            line = lambda c: curves[c][column].get("hull", curves[c][column])
            whole = [c for c in curves if line(c)["reason"] is None and len(line(c)["points"]) > 1]
            want_points = sum(len(curves[c][column]["points"]) for c in curves)
            drawn = evaluate("[document.querySelectorAll('#rd path.curve').length, document.querySelectorAll('#rd circle.point').length]")
            if drawn != [len(whole), want_points]:
                faults.append("%s: %s curves and points drawn, not %s" % (name, drawn, [len(whole), want_points]))
            # A ladder's rungs thin beside its hull, whose points say their rung.
            rungs = sum(1 for c in curves for r in curves[c][column].get("rungs", [])
                        if r["reason"] is None and len(r["points"]) > 1)
            ringed = sum(len(curves[c][column]["hull"]["points"]) for c in curves if "hull" in curves[c][column])
            shown = evaluate("[document.querySelectorAll('#rd path.rung').length, document.querySelectorAll('#rd circle.hull-point').length,"
                             " [...document.querySelectorAll('#rd circle.hull-point title')].filter(t => /^hull, rung [0-9]+x[0-9]+: /.test(t.textContent)).length]")
            if shown != [rungs, ringed, ringed]:
                faults.append("%s: %s rung curves, hull points and their rungs drawn, not %s" % (name, shown, [rungs, ringed, ringed]))
            if main == "hull" and (rungs == 0 or ringed == 0):
                faults.append("%s: a ladder's page draws no rung curve or hull point" % name)
            if not all(curves[c][column]["reason"] is not None or len(curves[c][column]["points"]) == 
                       sum(1 for e in sequence["encodes"] if e["config"] == c) for c in curves):
                faults.append("%s: a whole curve lacks a point of an encode" % name)
            title = evaluate("document.getElementById('rd-title').textContent")
            for config in data["tested"]:
                cell = next((c for c in table["cells"] if c["sequence"] == name and c["config"] == config and
                             c["metric"] + ":" + c["column"] == column and c["range"] == main and
                             c["method"] == methods[0] and c["sequences"] is None), None)
                if cell is not None:
                    shown = ("%.2f %%" % cell["bd_rate"]) if cell["bd_rate"] is not None else "n/a (%s)" % cell["reason"]
                    if "%s: %s" % (config, shown) not in title:
                        faults.append("%s: the curves' title %r lacks %s: %s" % (name, title, config, shown))
            # An overlap band only where the overlap gave a BD-rate.
            rated = sum(1 for config in data["tested"]
                        for c in table["cells"] if c["sequence"] == name and c["config"] == config and
                        c["metric"] + ":" + c["column"] == column and c["range"] == main and
                        c["method"] == methods[0] and c["sequences"] is None and c["bd_rate"] is not None)
            bands = evaluate("document.querySelectorAll('#rd rect.overlap').length")
            if bands != rated:
                faults.append("%s: %s overlap bands shaded, %d BD-rates" % (name, bands, rated))
            first = sequence["encodes"][0]
            if first["data"] is None:
                continue
            if not settle("document.querySelectorAll('#frames circle.frame').length > 0"):
                continue
            values = evaluate("[...document.querySelectorAll('#frames circle.frame')].map(c => +c.dataset.value)")
            report_name = out / "reports" / name / first["config"] / (pathlib.Path(first["encode"]).name + ".json")
            report = json.loads(report_name.read_text())
            column0 = data["frameColumns"][0]
            expected = [f[column0["metric"]][column0["column"]] if column0["column"] else f[column0["metric"]]
                        for f in report["frames"]]
            if len(values) != len(expected):
                faults.append("%s: %d frames drawn, the report has %d" % (name, len(values), len(expected)))
            for f, (got, want) in enumerate(zip(values, expected)):
                if abs(got - want) > 0.5 / column0["scale"] + 1e-9:
                    faults.append("%s frame %d: %s drawn, %s in the report" % (name, f, got, want))
                    break
            frames_checked += len(values)
            # Every encode ticked: a line each, each its own colour, and a key
            # naming each line's encode in its colour.
            evaluate("document.querySelectorAll('#encodes input').forEach(b => { if (!b.checked) b.click(); })")
            measured = [e["encode"] for e in sequence["encodes"] if e["data"] is not None]
            if settle("document.querySelectorAll('#frames path.frame-line').length === %d" % len(measured)):
                lines = evaluate("[...document.querySelectorAll('#frames path.frame-line')].map(p => [p.dataset.encode,"
                                 " p.getAttribute('stroke')])")
                keys = evaluate("[...document.querySelectorAll('#frames-legend .frames-key')].map(k => [k.dataset.encode,"
                                " getComputedStyle(k.querySelector('.swatch')).backgroundColor, k.textContent])")
                colours = [c for _, c in lines]
                if len(set(colours)) != len(colours):
                    faults.append("%s: frame lines share colours: %s" % (name, colours))
                if sorted(str(e) for e, _, _ in keys) != sorted(str(e) for e, _ in lines):
                    faults.append("%s: the frames' key %s is not their lines %s" % (name, keys, lines))
                def rgb(hex_colour):
                    return "rgb(%d, %d, %d)" % tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
                for (encode, colour), (key_encode, swatch, _) in zip(lines, keys):
                    if encode != key_encode or rgb(colour) != swatch:
                        faults.append("%s: %s is drawn %s, keyed %s" % (name, encode, colour, swatch))
            evaluate("document.querySelectorAll('#encodes input').forEach((b, i) => { if (b.checked !== (i === 0)) b.click(); })")
        if frames_checked == 0:
            faults.append("no frame compared")

        # The sequence column stays in place while the table scrolls past it.
        stays = evaluate("(() => { const box = document.getElementById('table-scroll'); box.style.width = '420px';"
                         " const name = document.querySelector('#bd-table td.name'); const before = name.getBoundingClientRect().left;"
                         " box.scrollLeft = 300; const moved = box.scrollLeft;"
                         " const after = name.getBoundingClientRect().left; box.scrollLeft = 0; box.style.width = '';"
                         " return [moved, before, after]; })()")
        if stays is None or stays[0] <= 0 or abs(stays[1] - stays[2]) > 0.5:
            faults.append("the sequence column does not stay while the table scrolls: %s" % (stays,))

        # The campaign's facts: its failures with their messages.
        facts = evaluate("document.getElementById('facts').textContent")
        for failure in json.loads((out / "failed.json").read_text())["failed"]:
            if failure["message"] not in facts:
                faults.append("the failure of %s is not shown: %s" % (failure["encode"], failure["message"]))
            if failure.get("log") and "%s: %s" % (failure["message"], failure["log"][-1]) not in facts:
                faults.append("the failure of %s lacks its log's last line %r" % (failure["encode"], failure["log"][-1]))

        if shots:
            evaluate("window.scrollTo(0, 0)")
            shot = call("Page.captureScreenshot", format="png")
            import base64
            pathlib.Path(shots + "-table.png").write_bytes(base64.b64decode(shot["data"]))
            evaluate("document.querySelector('a.sequence').click()")
            settle("document.querySelectorAll('#frames circle.frame').length > 0")
            box = evaluate("(() => { const r = document.getElementById('sequence').getBoundingClientRect();"
                           " return [r.x, r.y + window.scrollY, r.width, 560]; })()")
            shot = call("Page.captureScreenshot", format="png",
                        clip={"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1})
            pathlib.Path(shots + "-curves.png").write_bytes(base64.b64decode(shot["data"]))

    # What the page asked of the network, and what its console said.
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Network.requestWillBeSent" and params["request"]["url"] != page_url:
            faults.append("a network request: " + params["request"]["url"][:120])
        if method == "Runtime.exceptionThrown":
            faults.append("an exception: " + json.dumps(params["exceptionDetails"])[:300])
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert", "warning"):
            faults.append("console %s: %s" % (params["type"], json.dumps(params.get("args"))[:300]))
        if method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            faults.append("log %s: %s" % (params["entry"]["level"], params["entry"]["text"][:300]))
    socket.close()
finally:
    browser.kill()
    browser.wait()
    shutil.rmtree(profile, ignore_errors=True)
for fault in sorted(faults, key=lambda f: f.startswith("no cell"))[:40]:
    print("page check:", fault)
print("page check: %d cells, %d frames compared; loaded in %.0f ms; %d faults" %
      (compared, frames_checked, load_ms or -1, len(faults)))
sys.exit(1 if faults else 0)
