"""The web page in a real headless Chromium, opened from file:// with no flag
that lifts file:// rules: the converter both ways (the hint before typing,
blanks around a pasted number, the errors choice, the copy buttons), the
plain labels, the delimiter and column it chooses and says, no control cut
off at 360, 768 and 1280 px, the CSV tab against the command's output for
the same files, the message for a bad cell, the bad rows' download, the
keyboard, and screenshots of each tab at phone and desktop width among the
test's outputs.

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

    def shown(i):
        return by_id(i).is_displayed()

    def copy_button(result):
        return driver.find_element(By.CSS_SELECTOR, f'button[data-copy="{result}"]')

    # --- Before the first keystroke: hints, not the empty text's number. ---
    check("a hint before anything is typed", shown("text-hint") and shown("code-hint"))
    for result in ("n5-code", "n3-code", "d5-text", "d3-text"):
        check(f"{result} is empty before anything is typed", by_id(result).text == "",
              repr(by_id(result).text))
        check(f"no copy button for the empty {result}", not copy_button(result).is_displayed())
    driver.save_screenshot(os.path.join(out_dir, "converter-start.png"))

    # --- Plain words first, the library's names second. ---
    panes = [h.text for h in driver.find_elements(By.CSS_SELECTOR, "#panel-convert h2")]
    check("the panes are named in plain words", panes == ["Text \u2192 number", "Number \u2192 text"],
          repr(panes))
    terms = [d.text for d in driver.find_elements(By.CSS_SELECTOR, "#panel-convert dt")]
    for term, plain, name in zip(terms, ("as bytes (UTF-8)", "as UTF-16") * 2,
                                 ("number5", "number3", "desnumber5", "desnumber3")):
        check(f"{name}: the plain label comes first", term.startswith(plain) and name in term
              and term.index(name) > term.index(plain), repr(term))

    # --- Number to text, as typed. ---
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
    check("no note for a number without blanks", by_id("code-note").text == "")
    typed("code-in", "1.5")
    message = by_id("code-error").text
    check("a number that is not whole is explained", "fractional part" in message, repr(message))
    check("the field is marked invalid", by_id("code-in").get_attribute("aria-invalid") == "true")
    # A pasted number with blanks around it: read without them, and said so.
    typed("code-in", "  65066067\t")
    check("blanks around a pasted number are left out", by_id("d5-text").text == "ABC",
          repr(by_id("d5-text").text))
    check("the page says it left the blanks out",
          "Blanks around the number were left out" in by_id("code-note").text, by_id("code-note").text)
    check("the trimmed number is valid", by_id("code-in").get_attribute("aria-invalid") == "false")
    typed("code-in", "6 5")
    check("blanks inside a number are an error still", by_id("d5-text").text == ""
          and by_id("code-error").text.startswith("Not a number"), by_id("code-error").text)
    typed("code-in", "49050051052053")

    # --- Text to number. ---
    for text, field, want in [("12345", "n5-code", "49050051052053"), ("ABC", "n3-code", "650006600067"),
                              ("\u20ac", "n3-code", "8364"), ("\u20ac", "n5-code", "226130172")]:
        typed("text-in", text)
        got = by_id(field).text
        check(f"text {text!r} -> {field}", got == want, f"got {got!r}, wanted {want!r}")
    check("no hint once typed", not shown("text-hint"))
    # A text too long: each word of the errors choice.
    errors = Select(by_id("text-errors"))
    typed("text-in", "1234567")
    check("a text too long is an error by default", by_id("n5-code").text == ""
          and "Too long: 7 bytes, more than the 5 a number holds" in by_id("n5-bytes").text,
          by_id("n5-bytes").text)
    check("its UTF-16 number too", by_id("n3-code").text == ""
          and "Too long: 7 UTF-16 units, more than the 3" in by_id("n3-units").text, by_id("n3-units").text)
    errors.select_by_value("zero")
    check("zero: the number 0", by_id("n5-code").text == "0"
          and by_id("n5-bytes").text == "7 bytes: longer than 5, so the number is 0 and keeps nothing",
          by_id("n5-bytes").text)
    errors.select_by_value("null")
    check("null: no number", by_id("n5-code").text == "" and not copy_button("n5-code").is_displayed()
          and "so there is no number (null)" in by_id("n5-bytes").text, by_id("n5-bytes").text)
    check("null: a short text has its number still", by_id("n3-code").text == "")
    typed("text-in", "AB")
    check("null: a short text has its number", by_id("n5-code").text == "65066", by_id("n5-code").text)
    errors.select_by_value("raise")
    # A field emptied after typing is the empty text.
    typed("text-in", "A")
    by_id("text-in").send_keys(Keys.BACKSPACE)
    check("an emptied field gives the empty text's number", by_id("n5-code").text == "-1"
          and by_id("n3-code").text == "-1", f"{by_id('n5-code').text!r} {by_id('n3-code').text!r}")
    check("and says it is the empty text", by_id("n5-bytes").text == "the empty text")
    by_id("text-escape").click()
    typed("text-in", "A\\xFF")
    check("escape form read", by_id("n5-code").text == "65255", by_id("n5-code").text)
    typed("text-in", "A\\q")
    check("a bad escape is explained", "malformed escape" in by_id("text-error").text,
          by_id("text-error").text)
    typed("text-in", "\\uD83D")
    check("a lone surrogate typed as an escape", by_id("n3-code").text == "55357", by_id("n3-code").text)
    by_id("text-escape").click()
    typed("text-in", "ABC")

    # --- A copy button on every result, copying what it shows. ---
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    for result in ("n5-code", "n3-code", "d5-text", "d3-text"):
        button = copy_button(result)
        check(f"{result} has a copy button", button.is_displayed()
              and button.get_attribute("aria-label").startswith("Copy the result"))
        button.click()
        WebDriverWait(driver, 10).until(lambda d, b=button: b.text != "Copy")
        pasted = driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('ERROR ' + e));")
        check(f"{result}: the button copies it", button.text == "Copied" and pasted == by_id(result).text,
              f"{button.text!r}, pasted {pasted!r}, shown {by_id(result).text!r}")
    driver.save_screenshot(os.path.join(out_dir, "converter.png"))

    # --- Keyboard: the arrow key moves to the CSV tab. ---
    by_id("tab-convert").send_keys(Keys.ARROW_RIGHT)
    check("arrow key opens the CSV tab", by_id("panel-csv").is_displayed()
          and not by_id("panel-convert").is_displayed())
    check("no download before a conversion", not by_id("csv-download").is_displayed()
          and not by_id("csv-bad-download").is_displayed())
    check("the command's defaults: bad cells empty, a text too long a bad cell",
          not by_id("csv-keep-bad").is_selected()
          and Select(by_id("csv-errors")).first_selected_option.get_attribute("value") == "raise")
    labels = [" ".join(e.text.split()) for e in driver.find_elements(By.CSS_SELECTOR, "#csv-conversion label")]
    check("the conversions in plain words, the names second",
          labels == ["Number \u2192 text, as bytes (UTF-8) desnumber5",
                     "Number \u2192 text, as UTF-16 desnumber3",
                     "Text \u2192 number, as bytes (UTF-8) number5",
                     "Text \u2192 number, as UTF-16 number3"], repr(labels))

    def conversion(name):
        driver.find_element(By.CSS_SELECTOR, f'input[name="csv-conversion"][value="{name}"]').click()

    def load(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        by_id("csv-file").send_keys(path)
        wait.until(lambda d: name in by_id("file-info").text and by_id("csv-chosen").text
                   and "Preview" in by_id("csv-status").text or "Not converted" in by_id("csv-status").text
                   or "row 1" in by_id("csv-status").text)

    def preview_rows():  # in one script, so that a table being redrawn is never read half
        return driver.execute_script(
            "return [...document.querySelectorAll('#csv-preview tr')].map((tr) =>"
            " [...tr.querySelectorAll('th, td')].map((c) => c.textContent));")

    # --- The delimiter and the column, chosen from the file and said. ---
    sniffed = [
        ("semi.csv", b"id;code;note\n1;65;a\n2;66;b\n", "desnumber5", "semicolon", "2", "by its name"),
        ("tab.csv", b"id\tcode\n1\t65066\n", "desnumber5", "tab", "2", "by its name"),
        ("bar.csv", b"k|v|w\n1|49050051052053|x\n2|65066067|y\n", "desnumber5", "pipe", "2", "by its values"),
        ("names.csv", b"id,label\n1,ab\n2,cd\n", "number5", "comma", "2", "by its name"),
        ("texts.csv", b"n,x,y\n1,Zo,12\n2,ab,13\n", "number5", "comma", "2", "by its values"),
        ("quoted.csv", b"\"a;b\",\"c\"\n\"1;2\",3\n", "desnumber5", "comma", "2", "by its values"),
    ]
    for name, data, conv, delim, column, why in sniffed:
        conversion(conv)
        load(name, data)
        wait.until(lambda d, n=name: by_id("csv-column").get_attribute("value") and n in by_id("file-info").text)
        got = (Select(by_id("csv-delimiter")).first_selected_option.get_attribute("value"),
               by_id("csv-column").get_attribute("value"))
        note = by_id("csv-chosen").text
        check(f"{name}: delimiter and column chosen", got == (delim, column), f"{got} {note!r}")
        check(f"{name}: the page says what it chose", note.startswith("Delimiter: ") and "found in the file"
              in note or "no other gave" in note, note)
        check(f"{name}: and why the column", why in note, note)
        if name == "semi.csv":
            check("semi.csv: the preview shows its columns", preview_rows()[:2] == [["id", "code", "note"],
                                                                                    ["1", "A", "a"]],
                  repr(preview_rows()))
    # The conversion's kind changes the guess; a column picked by hand stays.
    load("both.csv", b"id,name,code\n1,ab,65066\n")
    conversion("number5")
    check("an encoder takes the text column", by_id("csv-column").get_attribute("value") == "2")
    conversion("desnumber5")
    check("a decoder takes the code column", by_id("csv-column").get_attribute("value") == "3")
    Select(by_id("csv-column")).select_by_value("1")
    conversion("number5")
    check("a column picked by hand stays", by_id("csv-column").get_attribute("value") == "1"
          and "as you chose" in by_id("csv-chosen").text, by_id("csv-chosen").text)
    Select(by_id("csv-delimiter")).select_by_value("semicolon")
    check("a delimiter picked by hand stays", "Delimiter: semicolon, as you chose" in by_id("csv-chosen").text,
          by_id("csv-chosen").text)

    # --- The preview and the column list through the CSV unit's own reader:
    # a byte-order mark, quoted fields holding the delimiter and line breaks,
    # doubled quotes, an empty line; and the errors choice for texts too long.
    conversion("number5")
    load("tricky.csv", b'\xef\xbb\xbfid,"te,xt"\r\n\r\n1,"a\r\nb"\r\n2,"""q"""\r\n3,toolong\r\n')
    names = [o.text for o in Select(by_id("csv-column")).options]
    check("tricky.csv: the column list", names == ["1: id", "2: te,xt"], repr(names))
    check("tricky.csv: the text column, by its values", by_id("csv-column").get_attribute("value") == "2"
          and "by its values" in by_id("csv-chosen").text, by_id("csv-chosen").text)
    keep_default = by_id("csv-keep-bad").is_selected()
    want_rows = [["id", "te,xt"], ["1", "97013010098"], ["2", "34113034"], ["3", "toolong" if keep_default else ""]]
    check("tricky.csv: the preview", preview_rows() == want_rows, repr(preview_rows()))
    bad = driver.execute_script(
        "return [...document.querySelectorAll('#csv-preview tr.bad')].map((tr) => tr.innerText);")
    bad = [" ".join(b.split()) for b in bad]
    check("tricky.csv: the text too long is a bad row by default",
          bad == ["3 toolong" if keep_default else "3"], repr(bad))
    for word, cell in (("zero", "0"), ("null", "")):
        Select(by_id("csv-errors")).select_by_value(word)
        wait.until(lambda d, c=cell: preview_rows()[-1:] == [["3", c]])
        check(f"tricky.csv, errors {word}: no bad row",
              not driver.find_elements(By.CSS_SELECTOR, "#csv-preview tr.bad"))
    Select(by_id("csv-errors")).select_by_value("raise")
    keep = by_id("csv-keep-bad")
    for kept in (True, False):
        if keep.is_selected() != kept:
            keep.click()
        cell = "toolong" if kept else ""
        wait.until(lambda d, c=cell: preview_rows()[-1:] == [["3", c]])
        check(f"tricky.csv, keep bad cells {kept}: a bad row still",
              len(driver.find_elements(By.CSS_SELECTOR, "#csv-preview tr.bad")) == 1)
    if keep.is_selected() != keep_default:
        keep.click()
    conversion("desnumber5")
    check("the errors choice is off for a decoder", not by_id("csv-errors").is_enabled())

    # --- No control cut off, at phone, tablet and desktop width. ---
    def cut_controls():
        return driver.execute_script("""
            const out = [];
            for (const el of document.querySelectorAll('input, select, button, label, legend, output, a')) {
              if (!el.offsetParent) continue;
              if (el.scrollWidth > el.clientWidth + 0.5 && getComputedStyle(el).display !== 'inline')
                out.push(`${el.id || el.tagName} ${el.scrollWidth} > ${el.clientWidth}`);
            }
            const w = document.documentElement;
            if (w.scrollWidth > w.clientWidth) out.push(`the page ${w.scrollWidth} > ${w.clientWidth}`);
            // A select clips its chosen option's text without scrolling: measure the text.
            const ctx = document.createElement('canvas').getContext('2d');
            for (const s of document.querySelectorAll('select')) {
              if (!s.offsetParent || !s.selectedOptions[0]) continue;
              const st = getComputedStyle(s);
              ctx.font = `${st.fontWeight} ${st.fontSize} ${st.fontFamily}`;
              const room = s.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight) - 20;
              const need = ctx.measureText(s.selectedOptions[0].text).width;
              if (need > room) out.push(`${s.id}: "${s.selectedOptions[0].text}" needs ${need} of ${room}`);
            }
            return out;""")

    load("widths.csv", b"id,code,note\n1,65,a\n")
    conversion("desnumber5")
    for width, name in ((360, "phone"), (768, "tablet"), (1280, "desktop")):
        driver.set_window_size(width, 900)
        for tab in ("tab-convert", "tab-csv"):
            by_id(tab).click()
            cut = cut_controls()
            check(f"{width} px, {tab}: no control cut off", not cut, "; ".join(cut))
            if width != 768:
                part = "converter" if tab == "tab-convert" else "csv"
                driver.save_screenshot(os.path.join(out_dir, f"{part}-{name}.png"))
    driver.set_window_size(1100, 1000)

    # --- CSV: the page writes what the command writes. ---
    small = (b"\xef\xbb\xbfid,code,note\r\n1,49050051052053,\"a, b\"\r\n2,\"65066067\",x\r\n"
             b"3,abc,\"bad\r\none\"\r\n4,65010,\"\"\"q\"\"\"\r\n5,,empty\r\n6,255,y\r\n")
    rows = [b"id,code,name"] + [b"%d,%d,\"n,%d\"" % (k, (k * 7919) % 10**15, k) for k in range(100000)]
    big = b"\n".join(rows) + b"\n"
    texts = b"id;code\n1;AB\n2;ABCDEF\n3;\\xFF\n4;\"x;y\"\n"
    # name, bytes, conversion, escape, column, keep bad cells, errors word
    files = [("small.csv", small, "desnumber5", False, 2, False, "raise"),
             ("small-kept.csv", small, "desnumber5", False, 2, True, "raise"),
             ("small-wide.csv", small, "desnumber3", True, 2, False, "raise"),
             ("texts-zero.csv", texts, "number5", True, 2, False, "zero"),
             ("texts-null.csv", texts, "number3", False, 2, True, "null"),
             ("texts-raise.csv", texts, "number5", False, 2, True, "raise"),
             ("big.csv", big, "desnumber5", True, 2, False, "raise")]
    for name, data, conv, escape, column, kept, word in files:
        conversion(conv)
        load(name, data)
        if by_id("csv-escape").is_selected() != escape:
            by_id("csv-escape").click()
        if by_id("csv-keep-bad").is_selected() != kept:
            by_id("csv-keep-bad").click()
        if by_id("csv-errors").is_enabled():
            Select(by_id("csv-errors")).select_by_value(word)
        Select(by_id("csv-column")).select_by_value(str(column))
        by_id("csv-convert").click()
        wait.until(lambda d: by_id("csv-download").is_displayed() or "Not converted" in by_id("csv-status").text)
        if not by_id("csv-download").is_displayed():
            check(f"{name}: converted", False, by_id("csv-status").text)
            continue
        link = by_id("csv-download")
        target = link.get_attribute("download")
        for old in os.listdir(downloads):
            os.remove(os.path.join(downloads, old))
        link.click()
        got = downloaded(downloads, target)
        bad_file = os.path.join(tmp, "bad-rows.csv")
        args = [conv, "--csv", "--column", "code", "--bad-rows", bad_file]
        args += [] if conv.startswith("des") else [f"--errors={word}"]
        args += (["--escape"] if escape else []) + (["--keep-bad"] if kept else [])
        args += ["--delimiter", ";"] if data is texts else []
        want = command(args, data)
        check(f"{name}: the page writes the bytes of vorlask5 {' '.join(args)}",
              got == want.stdout, f"page {got[:200] if got else got!r}, command {want.stdout[:200]!r}")
        if by_id("csv-bad-download").is_displayed():
            bad_link = by_id("csv-bad-download")
            bad_link.click()
            with open(bad_file, "rb") as f:
                want_bad = f.read()
            got_bad = downloaded(downloads, bad_link.get_attribute("download"))
            check(f"{name}: the bad rows download is the command's --bad-rows", got_bad == want_bad,
                  f"page {got_bad!r}, command {want_bad!r}")
        else:
            check(f"{name}: no bad rows, as the command found", b" bad" not in want.stderr, repr(want.stderr))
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
            check("the preview shows the converted cells",
                  preview_rows()[1:3] == [["1", "12345", "a, b"], ["2", "ABC", "x"]], repr(preview_rows()))
            bad_link = by_id("csv-bad-download")
            bad_name = bad_link.get_attribute("download")
            bad_link.click()
            bad_rows = downloaded(downloads, bad_name)
            check("the bad rows download with a click, under the header",
                  bad_rows == b"\xef\xbb\xbfid,code,note\r\n3,abc,\"bad\r\none\"\r\n6,255,y\r\n", repr(bad_rows))
            driver.execute_script("document.getElementById('csv-status').scrollIntoView()")
            driver.save_screenshot(os.path.join(out_dir, "csv-converted.png"))
            driver.set_window_size(360, 900)
            driver.save_screenshot(os.path.join(out_dir, "csv-converted-phone.png"))
            driver.set_window_size(1100, 1000)
        if name == "big.csv":
            check("progress reached the end", by_id("csv-progress").get_attribute("value") == "1")
            check("the whole file is counted", "100,000 rows" in by_id("csv-status").text,
                  by_id("csv-status").text)

    # A file the command refuses is refused alike.
    conversion("desnumber5")
    load("quote.csv", b"code,x\n65,\"open\n66,y\n")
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
