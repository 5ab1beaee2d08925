#!/usr/bin/env python3
"""Drives Debian's headless Chromium through its DevTools protocol (over --remote-debugging-pipe) against
the lab page, as a person with a browser meets it. Used by labweb_under_xvfb.sh:

  labweb_browser.py watch BASE USER PASSWORD_FILE STATION SPECIMENS TIMEOUT_S
      logs on, opens the page of the stations once and waits (without reloading it) until the row of
      STATION shows it online with at least SPECIMENS specimens today; prints "seen EPOCH_MS" then.
  labweb_browser.py pages BASE USER PASSWORD_FILE GROUP_NUMBER DATE GROUP_ID ARTIFACT_DIR
      logs on, finds the group on the page of the records by number and by date, opens it, counts the
      curves drawn, and takes screenshots of the three pages (1280x800 and a phone's 390x844).

Exit status 0 when every check held; 1 with the reason on standard error.
"""
import base64
import json
import os
import select
import subprocess
import sys
import tempfile
import time
import urllib.parse


class Failure(Exception):
    pass


class Browser:
    """One headless Chromium with one page, spoken to through fds 3 and 4 (NUL-separated JSON)."""

    def __init__(self, width=1280, height=800):
        self.profile = tempfile.mkdtemp(prefix="labweb-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def pipes():
            # The browser reads commands on fd 3 and writes answers on fd 4.
            high_read = os.dup(to_browser_read)
            high_write = os.dup(from_browser_write)
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--hide-scrollbars",
             "--lang=zh-CN", "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=pipes, pass_fds=(3, 4))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")
        self.size(width, height)

    def close(self):
        try:
            self.call("Browser.close", {}, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        subprocess.run(["rm", "-rf", self.profile])

    def _message(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("the browser did not answer within %d s" % timeout)
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise Failure("the browser ended")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        while True:
            message = self._message(timeout)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failure("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def page(self, method, params=None, timeout=30):
        return self.call(method, params, self.session, timeout)

    def size(self, width, height, mobile=False):
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})

    def wait_load(self, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self.events):
                if event.get("method") == "Page.loadEventFired" and event.get("sessionId") == self.session:
                    del self.events[: index + 1]
                    return
            self.events.clear()
            if time.monotonic() > deadline:
                raise Failure("the page did not load within %d s" % timeout)
            self.events.append(self._message(deadline - time.monotonic()))

    def go(self, url):
        self.events.clear()
        self.page("Page.navigate", {"url": url})
        self.wait_load()

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise Failure("script failed: %s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def submit(self, expression):
        """Runs a script that submits a form, and waits for the page it leads to."""
        self.events.clear()
        self.evaluate(expression)
        self.wait_load()

    def screenshot(self, path):
        data = self.page("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))


def log_on(browser, base, user, password):
    browser.go(base + "/stations")
    if not browser.evaluate("location.pathname") == "/login":
        raise Failure("without a session /stations did not lead to the log-on page but to %s"
                      % browser.evaluate("location.href"))
    browser.submit("""(() => {
        document.querySelector('input[name=name]').value = %s;
        document.querySelector('input[name=password]').value = %s;
        document.querySelector('form button[type=submit]').click();
    })()""" % (json.dumps(user), json.dumps(password)))
    if browser.evaluate("location.pathname") != "/stations":
        raise Failure("the log-on did not lead to the stations: %s" % browser.evaluate("document.body.innerText"))
    cookie = browser.evaluate("document.cookie")
    if "labweb_session" in cookie:
        raise Failure("the session cookie is readable by the page's scripts (not HttpOnly)")


def station_row(station):
    return """(() => {
        for (const row of document.querySelectorAll('#station-rows tr')) {
            const name = row.querySelector('td.name');
            if (name && name.textContent.trim() === %s) {
                return {online: row.classList.contains('station-online'),
                        specimens: Number(row.querySelector('td.specimens-today').textContent),
                        groups: Number(row.querySelector('td.groups-today').textContent),
                        last: row.querySelector('td.last').textContent,
                        marker: window.labwebLoadedOnce === true};
            }
        }
        return {marker: window.labwebLoadedOnce === true};
    })()""" % json.dumps(station)


def watch(base, user, password, station, specimens, timeout):
    browser = Browser()
    try:
        log_on(browser, base, user, password)
        # A mark on this very document: a reload would lose it.
        browser.evaluate("window.labwebLoadedOnce = true")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            row = browser.evaluate(station_row(station))
            if not row.get("marker"):
                raise Failure("the page of the stations was reloaded")
            if row.get("online") and row.get("specimens", 0) >= specimens:
                print("seen %d %s" % (int(time.time() * 1000), json.dumps(row, ensure_ascii=False)), flush=True)
                return
            time.sleep(0.2)
        raise Failure("within %d s the page of the stations never showed %s online with %d specimens today: %s"
                      % (timeout, station, specimens, browser.evaluate(station_row(station))))
    finally:
        browser.close()


def listed_groups(browser):
    return browser.evaluate("[...document.querySelectorAll('table.records tbody tr[data-group]')]"
                            ".map(row => row.dataset.group)")


def pages(base, user, password, number, date, group_id, artifacts):
    browser = Browser()
    try:
        log_on(browser, base, user, password)
        browser.evaluate("document.fonts.ready.then(() => true)")
        browser.screenshot(os.path.join(artifacts, "labweb-stations.png"))
        browser.size(390, 844, mobile=True)
        browser.go(base + "/stations")
        browser.screenshot(os.path.join(artifacts, "labweb-stations-phone.png"))
        browser.size(1280, 800)

        # The records, found by number through the form, then by date.
        browser.go(base + "/records")
        browser.submit("""(() => {
            document.querySelector('input[name=number]').value = %s;
            document.querySelector('form.filter button[type=submit]').click();
        })()""" % json.dumps(number))
        found = listed_groups(browser)
        if found != [str(group_id)]:
            raise Failure("the search for group number %s listed %s, not [%d]" % (number, found, group_id))
        browser.go(base + "/records?" + urllib.parse.urlencode({"from": date, "to": date}))
        found = listed_groups(browser)
        if str(group_id) not in found:
            raise Failure("the records of %s listed %s, without group %d" % (date, found, group_id))
        browser.go(base + "/records?" + urllib.parse.urlencode({"number": "%'/\\_" + "9" * 150}))
        if listed_groups(browser):
            raise Failure("a search for quotes, %, a slash and a long text listed groups")
        browser.go(base + "/records?" + urllib.parse.urlencode({"from": date, "to": date, "method": "普通混凝土抗压"}))
        headers = browser.evaluate("[...document.querySelectorAll('table.records thead th')].map(h => h.textContent)")
        expected = ["站点", "组号", "龄期", "试件品种", "本组个数", "有效力值", "有效强度", "试验日期", "评定"]
        if headers != expected:
            raise Failure("the records of 普通混凝土抗压 have the columns %s, not %s" % (headers, expected))
        browser.evaluate("document.fonts.ready.then(() => true)")
        browser.screenshot(os.path.join(artifacts, "labweb-records.png"))
        browser.size(390, 844, mobile=True)
        browser.go(base + "/records?" + urllib.parse.urlencode({"from": date, "to": date}))
        browser.screenshot(os.path.join(artifacts, "labweb-records-phone.png"))
        browser.size(1280, 800)

        # The group: reached by its link in the listing.
        browser.go(base + "/records?" + urllib.parse.urlencode({"number": number}))
        browser.submit("document.querySelector('table.records tbody tr[data-group] a').click()")
        if browser.evaluate("location.pathname") != "/groups/%d" % group_id:
            raise Failure("the group's link led to %s" % browser.evaluate("location.pathname"))
        curves = browser.evaluate("""[...document.querySelectorAll('svg.chart path.curve')].map(path => ({
            specimen: path.dataset.specimen, stroke: path.getAttribute('stroke'),
            points: path.getAttribute('d').split('L').length,
            width: path.getBBox().width, height: path.getBBox().height}))""")
        if len(curves) != 3:
            raise Failure("the group's chart draws %d curves, not 3: %s" % (len(curves), curves))
        if len({curve["stroke"] for curve in curves}) != 3:
            raise Failure("the curves do not have a colour each: %s" % curves)
        for curve in curves:
            if curve["points"] < 10 or curve["width"] < 50 or curve["height"] < 50:
                raise Failure("curve %s is drawn too small or with too few points: %s" % (curve["specimen"], curve))
        specimens = browser.evaluate("document.querySelectorAll('table.specimens tbody tr[data-specimen]').length")
        if specimens != 3:
            raise Failure("the group's page lists %s specimens, not 3" % specimens)
        browser.evaluate("document.fonts.ready.then(() => true)")
        browser.screenshot(os.path.join(artifacts, "labweb-group.png"))
        browser.size(390, 844, mobile=True)
        browser.go(base + "/groups/%d" % group_id)
        browser.screenshot(os.path.join(artifacts, "labweb-group-phone.png"))
        browser.size(1280, 800)
        print("pages: found by number and date, %d curves drawn (%s points)"
              % (len(curves), ", ".join(str(curve["points"]) for curve in curves)))
    finally:
        browser.close()


def main(arguments):
    try:
        if len(arguments) == 7 and arguments[0] == "watch":
            _, base, user, password_file, station, specimens, timeout = arguments
            watch(base, user, open(password_file).read().strip(), station, int(specimens), int(timeout))
        elif len(arguments) == 8 and arguments[0] == "pages":
            _, base, user, password_file, number, date, group_id, artifacts = arguments
            pages(base, user, open(password_file).read().strip(), number, date, int(group_id), artifacts)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
