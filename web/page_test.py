"""The web page in a real headless Chromium, opened from file:// with no flag
that lifts file:// rules: the converter both ways, the CSV tab against the
command's output for the same files, the message for a bad cell, the bad
rows' download, the keyboard, and a screenshot of each tab (and at phone
width) among the test's outputs.

usage: page_test.py PAGE.html PATH-TO-vorlask5 OUTPUT-DIR
Chromium and chromedriver come from VORLASK5_CHROMIUM / VORLASK5_CHROMEDRIVER
or the PATH; the driver listens on loopback only.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

page, tool, out_dir = sys.argv[1:4]
passed = 0
failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name} {detail}")


def start(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("VORLASK5_CHROMIUM") or shutil.which("chromium")
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                 "--window-size=1100,1000"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver_path = os.environ.get("VORLASK5_CHROMEDRIVER") or shutil.which("chromedriver")
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


def downloaded(downloads, name, timeout=90):
    path = os.path.join(downloads, name)
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.05)
    return None


def command(args, data):
    return subprocess.run([tool, *args], input=data, capture_output=True, check=False)


os.makedirs(out_dir, exist_ok=True)
tmp = tempfile.mkdtemp()
downloads = os.path.join(tmp, "downloads")
os.makedirs(downloads)
driver = start(os.path.join(tmp, "profile"), downloads)
try:
    driver.get("file://" + os.path.abspath(page))
    # Generous: a loaded machine (a parallel ctest on two cores) is slow, not wrong.
    wait = WebDriverWait(driver, 60)
    wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes")
    by_id = lambda i: driver.find_element(By.ID, i)  # noqa: E731

    def typed(field, text):
        el = by_id(field)
        el.clear()
        el.send_keys(text)

    # --- Converter: a code gives its texts, a text its codes, as typed. ---
    cases = [
        ("49050051052053", "d5-text", "12345"),
        ("49050051052053", "d5-groups", "049 050 051 052 053"),
        ("650006600067", "d3-text", "ABC"),
        ("+6.5E1", "d5-text", "A"),
        ("65010", "d5-text", "A\\n"),
        ("-1", "d5-groups", "000 001"),
        ("5535756832", "d3-units", "U+1F600 (D83D DE00)"),
        ("55357", "d3-units", "D83D (lone surrogate)"),
        ("55357", "d3-text", "\\uD83D"),
    ]
    for code, field, want in cases:
        typed("code-in", code)
        got = by_id(field).text
        check(f"code {code} -> {field}", got == want, f"got {got!r}, wanted {want!r}")
    typed("code-in", "1.5")
    message = by_id("code-error").text
    check("a code that is not whole is explained", "fractional part" in message, repr(message))
    check("the field is marked invalid", by_id("code-in").get_attribute("aria-invalid") == "true")
    typed("code-in", "49050051052053")

    for text, field, want in [("12345", "n5-code", "49050051052053"), ("ABC", "n3-code", "650006600067"),
                              ("\u20ac", "n3-code", "8364"), ("\u20ac", "n5-code", "226130172"),
                              ("123456", "n5-bytes", "6 bytes: longer than 5, so the code is 0 and keeps nothing")]:
        typed("text-in", text)
        got = by_id(field).text
        check(f"text {text!r} -> {field}", got == want, f"got {got!r}, wanted {want!r}")
    by_id("text-escape").click()
    typed("text-in", "A\\xFF")
    check("escape form read", by_id("n5-code").text == "65255", by_id("n5-code").text)
    typed("text-in", "A\\q")
    check("a bad escape is explained", "malformed escape" in by_id("text-error").text,
          by_id("text-error").text)
    typed("text-in", "\\uD83D")
    check("a lone surrogate typed as an escape", by_id("n3-code").text == "55357", by_id("n3-code").text)
    typed("text-in", "12345")
    driver.save_screenshot(os.path.join(out_dir, "converter.png"))

    # --- Keyboard: the arrow key moves to the CSV tab. ---
    by_id("tab-convert").send_keys(Keys.ARROW_RIGHT)
    check("arrow key opens the CSV tab", by_id("panel-csv").is_displayed()
          and not by_id("panel-convert").is_displayed())
    check("no download before a conversion", not by_id("csv-download").is_displayed()
          and not by_id("csv-bad-download").is_displayed())

    # --- CSV: the page writes what the command writes. ---
    small = (b"\xef\xbb\xbfid,code,note\r\n1,49050051052053,\"a, b\"\r\n2,\"65066067\",x\r\n"
             b"3,abc,\"bad\r\none\"\r\n4,65010,\"\"\"q\"\"\"\r\n5,,empty\r\n6,255,y\r\n")
    rows = [b"id,code,name"] + [b"%d,%d,\"n,%d\"" % (k, (k * 7919) % 10**15, k) for k in range(100000)]
    big = b"\n".join(rows) + b"\n"
    files = [("small.csv", small, "desnumber5", False, 2),
             ("small-wide.csv", small, "desnumber3", True, 2),
             ("big.csv", big, "desnumber5", True, 2)]
    for name, data, conversion, escape, column in files:
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        by_id("csv-file").send_keys(path)
        wait.until(lambda d: len(Select(by_id("csv-column")).options) > 1 and name in by_id("file-info").text)
        Select(by_id("csv-conversion")).select_by_value(conversion)
        if by_id("csv-escape").is_selected() != escape:
            by_id("csv-escape").click()
        Select(by_id("csv-column")).select_by_value(str(column))
        by_id("csv-convert").click()
        wait.until(lambda d: by_id("csv-download").is_displayed() or "Not converted" in by_id("csv-status").text)
        link = by_id("csv-download")
        target = link.get_attribute("download")
        for old in os.listdir(downloads):
            os.remove(os.path.join(downloads, old))
        link.click()
        got = downloaded(downloads, target)
        want = command([conversion, "--csv", "--column", "code"] + (["--escape"] if escape else []), data)
        check(f"{name} {conversion}{' --escape' if escape else ''}: the page writes the command's bytes",
              got == want.stdout, f"page {got[:200] if got else got!r}, command {want.stdout[:200]!r}")
        if name == "small.csv" and not escape:
            status = by_id("csv-status").text
            problems = by_id("csv-problems").text
            want_messages = [line.removeprefix("vorlask5: ") for line in want.stderr.decode().splitlines()]
            check("the bad cells' messages are the command's",
                  problems.splitlines() == want_messages[:-1], f"page {problems!r}, command {want_messages!r}")
            check("the count of bad rows", want_messages[-1] in status, f"{status!r}")
            check("row 4 is named with its column", "row 4, column 2 (code): not a 64-bit integer" in problems)
            check("the preview highlights the bad rows",
                  len(driver.find_elements(By.CSS_SELECTOR, "#csv-preview tr.bad")) == 2)
            bad_link = by_id("csv-bad-download")
            bad_name = bad_link.get_attribute("download")
            bad_link.click()
            bad_rows = downloaded(downloads, bad_name)
            check("the bad rows download on their own, under the header",
                  bad_rows == b"\xef\xbb\xbfid,code,note\r\n3,abc,\"bad\r\none\"\r\n6,255,y\r\n", repr(bad_rows))
            driver.execute_script("document.getElementById('csv-status').scrollIntoView()")
            driver.save_screenshot(os.path.join(out_dir, "csv.png"))
            driver.set_window_size(390, 900)
            driver.save_screenshot(os.path.join(out_dir, "csv-phone.png"))
            width = driver.execute_script("return document.documentElement.scrollWidth")
            check("phone width: the page itself does not scroll sideways", width <= 400, str(width))
            by_id("tab-csv").send_keys(Keys.ARROW_LEFT)
            driver.save_screenshot(os.path.join(out_dir, "converter-phone.png"))
            by_id("tab-convert").send_keys(Keys.ARROW_RIGHT)
            driver.set_window_size(1100, 1000)
        if name == "big.csv":
            check("progress reached the end", by_id("csv-progress").get_attribute("value") == "1")
            check("the whole file is counted", "100,000 rows" in by_id("csv-status").text,
                  by_id("csv-status").text)

    # A header without the column the user picked cannot happen from the
    # list; a file the command refuses is refused alike.
    path = os.path.join(tmp, "quote.csv")
    with open(path, "wb") as f:
        f.write(b"code,x\n65,\"open\n66,y\n")
    by_id("csv-file").send_keys(path)
    wait.until(lambda d: "quote.csv" in by_id("file-info").text)
    Select(by_id("csv-conversion")).select_by_value("desnumber5")
    Select(by_id("csv-column")).select_by_value("1")
    by_id("csv-convert").click()
    wait.until(lambda d: "rows in" in by_id("csv-status").text or "Not converted" in by_id("csv-status").text)
    check("an unterminated quote is named with row and column",
          "row 2, column 2: a quote opened in this field is never closed" in by_id("csv-problems").text,
          by_id("csv-problems").text)

    logs = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
    check("no errors in the console", not logs, str(logs))
finally:
    driver.quit()
    shutil.rmtree(tmp, ignore_errors=True)

print(f"web page: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
