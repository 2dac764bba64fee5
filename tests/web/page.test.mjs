// thermtab.html in Debian's chromium, from file:// with nothing reachable
// but the page itself: its downloads must be the command line's bytes.
//   node --test tests/web/page.test.mjs   (PAGE, THERMTAB, GOLDEN_DIR, EXAMPLES_DIR set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const page_path = process.env.PAGE;
const thermtab = process.env.THERMTAB;
const golden = (name) => readFileSync(join(process.env.GOLDEN_DIR, name), "utf8");
const epcos = readFileSync(join(process.env.EXAMPLES_DIR, "ntc-10k-epcos-b57330v2103.csv"), "utf8");

let browser, page;
const problems = [];  // console errors, failed or outside requests

// The command line's tables for `args`, run in a fresh directory with `files`.
function commandLine(args, files = {}) {
  const dir = mkdtempSync(join(tmpdir(), "thermtab-web-"));
  try {
    for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
    let status = 0;
    try {
      execFileSync(thermtab, args, { cwd: dir, stdio: "pipe", argv0: "thermtab" });
    } catch (e) {
      status = e.status;
    }
    const tables = {};
    for (const name of readdirSync(dir)) if (name.endsWith(".inc")) tables[name] = readFileSync(join(dir, name), "utf8");
    return { status, tables };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--allow-file-access-from-files"],
  });
  page = await browser.newPage();
  page.on("console", (m) => { if (m.type() === "error") problems.push("console: " + m.text()); });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("requestfailed", (r) => problems.push("request failed: " + r.url()));
  page.on("request", (r) => {
    const url = r.url();
    if (!url.startsWith("file:") && !url.startsWith("data:") && !url.startsWith("blob:")) problems.push("request: " + url);
  });
  const started = Date.now();
  await page.goto(pathToFileURL(page_path).href + "#args=" + encodeURIComponent("-t0,70,100 -r6000,450,190 -C"));
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  const readyMs = Date.now() - started;
  console.log(`page ready in ${readyMs} ms`);
  assert.ok(readyMs < 5000, `ready in ${readyMs} ms`);  // 1 s is the aim; these machines are noisy
});

after(async () => {
  await browser?.close();
});

const runInPage = (args, files) => page.evaluate((a, f) => window.thermtab.run(a, f), args, files);

test("the golden cases' tables, byte for byte", async () => {
  for (const [args, prefix] of [
    [["-t0,70,100", "-r6000,450,190", "-C", "-i", "-c"], "example"],
    [["-i", "-c"], "builtin"],
  ]) {
    const out = await runInPage(args, {});
    assert.equal(out.status, 0);
    assert.equal(out.messages, "");
    assert.equal(out.console, "");
    assert.equal(out.files["thermfactor.inc"], golden(prefix + "_thermfactor.inc"));
    assert.equal(out.files["airdenfactor.inc"], golden(prefix + "_airdenfactor.inc"));
  }
  const shown = await runInPage([], {});
  assert.equal(shown.console, golden("builtin_console.txt"));
});

test("a pasted maker's table and a beta sensor give the command line's bytes", async () => {
  for (const [args, files] of [
    [["--points", "table.csv", "-c", "-i"], { "table.csv": epcos }],
    [["--beta", "3950,10000", "-c", "-i"], {}],
    [["--sensor", "bmw", "-b2200", "-c", "-i"], {}],
  ]) {
    const inPage = await runInPage(args, files);
    const cli = commandLine(args, files);
    assert.equal(inPage.status, cli.status, args.join(" "));
    assert.deepEqual(inPage.files, cli.tables, args.join(" "));
  }
});

test("the page's own download links carry the tables, LF or CR LF", async () => {
  await page.evaluate(() => {
    const args = document.getElementById("args");
    args.value = "-t0,70,100 -r6000,450,190 -C";
    args.dispatchEvent(new Event("input"));
  });
  const fetchLink = (id) => page.evaluate((i) => fetch(document.getElementById(i).href).then((r) => r.text()), id);
  assert.equal(await fetchLink("download-coolant"), golden("example_thermfactor.inc"));
  assert.equal(await fetchLink("download-air"), golden("example_airdenfactor.inc"));
  await page.select("#line-ends", "crlf");
  assert.equal(await fetchLink("download-coolant"), golden("example_thermfactor.inc").replace(/\n/g, "\r\n"));
  await page.select("#line-ends", "lf");
  const command = await page.$eval("#command", (e) => e.textContent);
  assert.equal(command, "thermtab -t0,70,100 -r6000,450,190 -C -c -i");
  assert.match(page.url(), /#args=-t0%2C70%2C100%20-r6000%2C450%2C190%20-C$/);
});

test("a rejected input shows its message and offers no download", async () => {
  await page.evaluate(() => {
    const args = document.getElementById("args");
    args.value = "-r1,2";
    args.dispatchEvent(new Event("input"));
  });
  const messages = await page.$eval("#messages", (e) => e.textContent);
  assert.match(messages, /^ERROR: Wrong number of resistance values \(should be 3\) "1,2"/);
  assert.equal(await page.$eval("#download-coolant", (e) => e.hidden), true);
  assert.equal(await page.$eval("#status", (e) => e.textContent), "exit status 2: no tables");
});

test("the form builds the command line, and a change shows within moments", async () => {
  await page.select("#mode", "beta");
  await page.select("#unit", "-C");
  const command = await page.$eval("#command", (e) => e.textContent);
  assert.equal(command, "thermtab --beta 3950,10000 -C -c -i");
  const ms = await page.evaluate(() => window.thermtab.lastUpdateMs);
  console.log(`regenerated in ${ms.toFixed(1)} ms`);
  assert.ok(ms < 1000, `regenerated in ${ms} ms`);  // 50 ms is the aim
  const rows = await page.$eval("#console", (e) => e.textContent.split("\n").filter((l) => /^\s*\d+ - /.test(l)).length);
  assert.equal(rows, 256);
});

test("a maker's table chosen as a file gives the command line's tables", async () => {
  const input = await page.$("#table-file");
  await input.uploadFile(join(process.env.EXAMPLES_DIR, "ntc-10k-epcos-b57330v2103.csv"));
  await page.waitForFunction(() => document.getElementById("command").textContent.includes("--points table.csv"));
  const fetchLink = (id) => page.evaluate((i) => fetch(document.getElementById(i).href).then((r) => r.text()), id);
  const cli = commandLine(["--points", "table.csv", "-C", "-c", "-i"], { "table.csv": epcos });
  assert.equal(await fetchLink("download-coolant"), cli.tables["thermfactor.inc"]);
  assert.equal(await fetchLink("download-air"), cli.tables["airdenfactor.inc"]);
  assert.match(page.url(), /&table=/);
});

// ---- The form and its command lines ----------------------------------------

// A page of its own for a test, opened on `hash` at a size; its problems
// are collected with the rest.
async function fresh(hash = "", viewport = { width: 1366, height: 900 }, path = page_path) {
  const p = await browser.newPage();
  p.on("console", (m) => { if (m.type() === "error") problems.push("console: " + m.text()); });
  p.on("pageerror", (e) => problems.push("page error: " + e.message));
  p.on("request", (r) => {
    const url = r.url();
    if (!url.startsWith("file:") && !url.startsWith("data:") && !url.startsWith("blob:")) problems.push("request: " + url);
  });
  await p.setViewport(viewport);
  await p.goto(pathToFileURL(path).href + hash);
  await p.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  return p;
}

const link = (args, more = "") => "#args=" + encodeURIComponent(args) + more;
const value = (p, selector) => p.$eval(selector, (e) => (e.type === "checkbox" ? e.checked : e.value));
const textOf = (p, selector) => p.$eval(selector, (e) => e.textContent);
// Sets a field as a user would leave it, and lets the page react.
const setField = (p, selector, v) => p.$eval(selector, (e, v) => {
  if (e.type === "checkbox") e.checked = v;
  else e.value = v;
  e.dispatchEvent(new Event("input", { bubbles: true }));
}, v);
// The download links a user can see, and any address left on a hidden one.
const links = (p) => p.$$eval(".downloads a", (as) => as.map((a) => ({
  id: a.id, visible: a.getClientRects().length > 0, href: a.getAttribute("href") })));
const visibleLinks = async (p) => (await links(p)).filter((l) => l.visible).map((l) => l.id);
const fetchLink = (p, id) => p.evaluate((i) => fetch(document.getElementById(i).href).then((r) => r.text()), id);

test("after a valid table, a value that is never valid leaves no download reachable", async () => {
  const p = await fresh();
  await p.select("#mode", "preset");
  await p.select("#preset", "gm");
  assert.deepEqual(await visibleLinks(p), ["download-coolant", "download-air"]);
  await p.focus("#bias");
  for (const key of "2.2x") {
    await p.keyboard.type(key);
    // Every step shows exactly the tables of what the form shows, or none.
    const args = await value(p, "#args");
    const shown = await visibleLinks(p);
    if (shown.length) {
      const cli = commandLine(splitForTest(args).concat(["-c", "-i"]));
      assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"], args);
    }
  }
  assert.equal(await value(p, "#args"), "--sensor gm -b2.2x");
  assert.equal(await textOf(p, "#status"), "exit status 2: no tables");
  assert.deepEqual(await links(p), [
    { id: "download-coolant", visible: false, href: null },
    { id: "download-air", visible: false, href: null },
  ]);
  assert.equal(await p.$eval("#bias", (e) => e.getAttribute("aria-invalid")), "true");
  assert.equal(await p.$eval("#bias", (e) => e.closest("label").querySelector(".field-error").textContent),
    '"2.2x" is not a number');
  await p.close();
});

// The page's own arguments are plain words and simple quotes.
function splitForTest(line) {
  return [...line.matchAll(/'([^']*)'|(\S+)/g)].map((m) => m[1] ?? m[2]);
}

test("ohms as a schematic writes them go into the arguments as plain ohms", async () => {
  for (const [fields, args] of [
    [{ "#bias": "2.2k" }, "--sensor gm -b2200"],
    [{ "#bias": "2k2" }, "--sensor gm -b2200"],
    [{ "#bias": "2k49" }, "--sensor gm -b2490"],
    [{ "#bias": "2490" }, "--sensor gm -b2490"],
    [{ "#parallel": "1M" }, "--sensor gm --parallel 1000000"],
    [{ "#series": "4R7" }, "--sensor gm --series 4.7"],
    [{ "#divider-top": "4k7", "#divider-bottom": "10k" }, "--sensor gm --divider 4700,10000"],
  ]) {
    const p = await fresh(link("--sensor gm"));
    for (const [selector, v] of Object.entries(fields)) await setField(p, selector, v);
    assert.equal(await value(p, "#args"), args);
    for (const selector of Object.keys(fields)) assert.equal(await value(p, selector), fields[selector]);
    const cli = commandLine(splitForTest(args).concat(["-c", "-i"]));
    assert.equal(cli.status, 0, args);
    assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"], args);
    await p.close();
  }
});

test("a warning stands between the tables and their download until it is confirmed", async () => {
  const p = await fresh(link("--sensor gm"));
  await setField(p, "#bias", "2.2");
  assert.equal(await textOf(p, "#status"), "tables ready, with a warning: confirm it below to download them");
  assert.deepEqual(await visibleLinks(p), []);
  assert.equal((await links(p))[0].href, null);
  const confirm = await textOf(p, "#confirm-text");
  assert.match(confirm, /^Offer the tables although thermtab warns: “the coolant range, 32 to 212 °F, falls on 3 counts/);
  await p.click("#accept-warnings");
  assert.deepEqual(await visibleLinks(p), ["download-coolant", "download-air"]);
  const cli = commandLine(["--sensor", "gm", "-b2.2", "-c", "-i"]);
  assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"]);
  assert.equal(await fetchLink(p, "download-air"), cli.tables["airdenfactor.inc"]);
  // Another warned value is another warning: asked again.
  await setField(p, "#bias", "2.3");
  assert.deepEqual(await visibleLinks(p), []);
  // --strict as a choice: no tables while a check finds something.
  await setField(p, "#strict", true);
  assert.equal(await value(p, "#args"), "--sensor gm -b2.3 --strict");
  assert.equal(await textOf(p, "#status"), "exit status 3: --strict found the table doubtful; no tables");
  assert.deepEqual(await visibleLinks(p), []);
  assert.equal(await p.$eval("#confirm", (e) => e.hidden), true);
  await p.close();
});

test("a link fills the form, and an edit of a field changes that argument only", async () => {
  const given = "--sensor ford -b2200 -l 'my ECU' --supply 5 --adc-ref 3.3 --divider 4700,10000";
  const p = await fresh(link(given));
  const shown = {
    "#mode": "preset", "#preset": "ford", "#bias": "2200", "#label": "my ECU", "#supply": "5", "#adc-ref": "3.3",
    "#divider-top": "4700", "#divider-bottom": "10000", "#parallel": "", "#series": "", "#strict": false,
  };
  for (const [selector, v] of Object.entries(shown)) assert.equal(await value(p, selector), v, selector);
  assert.equal(await textOf(p, "#status"), "tables ready");
  let args = given;
  for (const [selector, v, from, to] of [
    ["#label", "my ECU v2", "-l 'my ECU'", "-l 'my ECU v2'"],
    ["#bias", "2k49", "-b2200", "-b2490"],
    ["#supply", "12", "--supply 5", "--supply 12"],
    ["#adc-ref", "5", "--adc-ref 3.3", "--adc-ref 5"],
    ["#divider-top", "10k", "--divider 4700,10000", "--divider 10000,10000"],
    ["#divider-bottom", "22k", "--divider 10000,10000", "--divider 10000,22000"],
    ["#parallel", "100k", "--divider 10000,22000", "--divider 10000,22000 --parallel 100000"],
    ["#series", "0", "--parallel 100000", "--parallel 100000 --series 0"],
    ["#preset", "mazda", "--sensor ford", "--sensor mazda"],
    ["#strict", true, "--series 0", "--series 0 --strict"],
    ["#label", "", "-l 'my ECU v2' ", ""],
  ]) {
    await setField(p, selector, v);
    args = args.replace(from, to);
    assert.equal(await value(p, "#args"), args, selector);
  }
  // The address holds what the form shows; opened afresh it shows it again.
  const again = await fresh(new URL(p.url()).hash);
  assert.equal(await value(again, "#args"), args);
  assert.equal(await value(again, "#preset"), "mazda");
  assert.equal(await value(again, "#series"), "0");
  await again.close();
  await p.close();
});

test("arguments the form cannot show are kept through every edit", async () => {
  // A table of R/R25 ratios (a 10 kΩ NTC) needs --r25, which has no field.
  const ratios = "T(°C),R/R25\n0,3.266\n25,1\n50,0.3602\n85,0.1071\n";
  const args = "--points table.csv --r25 10k -lx";
  const p = await fresh(link(args, "&table=" + encodeURIComponent(ratios)));
  assert.equal(await value(p, "#mode"), "table");
  assert.equal(await value(p, "#table-unit"), "");
  assert.equal(await value(p, "#label"), "x");
  assert.equal(await textOf(p, "#status"), "tables ready");
  await setField(p, "#label", "y");
  assert.equal(await value(p, "#args"), "--points table.csv --r25 10k -ly");
  await setField(p, "#bias", "2k2");
  assert.equal(await value(p, "#args"), "--points table.csv --r25 10k -ly -b2200");
  const cli = commandLine(["--points", "table.csv", "--r25", "10k", "-ly", "-b2200", "-c", "-i"], { "table.csv": ratios });
  assert.equal(cli.status, 0);
  assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"]);
  // Arguments typed into the field move the form, and the rest stay.
  await setField(p, "#args", "-t0,70,100 -r6000,450,190 -F --read x.inc -b 2490");
  for (const [selector, v] of [["#mode", "points"], ["#t2", "70"], ["#r3", "190"], ["#unit", "-F"], ["#bias", "2490"]])
    assert.equal(await value(p, selector), v, selector);
  await setField(p, "#t3", "212");
  assert.equal(await value(p, "#args"), "-t0,70,212 -r6000,450,190 -F --read x.inc -b 2490");
  await p.close();
});

test("the status says what was shown when there are no tables", async () => {
  for (const [args, status, shown] of [
    ["--help", "the help is shown below; no tables", /^usage: thermtab /],
    ["--version", "the version is shown below; no tables", /^thermtab 2\./],
    ["--sensor list", "the list of sensors is shown below; no tables", /^gm +GM coolant/],
    ["--sensor list=ford", "the sensor's points and source are shown below; no tables", /^ford  Ford .*\npoints \(°F, ohm\)/],
    ["--completions bash", "the completion script is shown below; no tables", /^# bash completion for thermtab/],
  ]) {
    const p = await fresh(link(args));
    assert.equal(await textOf(p, "#status"), status, args);
    assert.match(await textOf(p, "#console"), shown, args);
    assert.deepEqual(await visibleLinks(p), [], args);
    await p.close();
  }
});

test("a table file reaches the core as its bytes: read or refused as the command line does", async () => {
  const dir = mkdtempSync(join(tmpdir(), "thermtab-web-"));
  try {
    // Windows-1252, as a spreadsheet saves CSV on Windows: ° is the single
    // byte B0, no UTF-8. Read, with a note naming the encoding.
    const bytes = Buffer.concat([Buffer.from("T("), Buffer.from([0xb0]), Buffer.from("C),R\n0,6000\n70,450\n100,190\n")]);
    writeFileSync(join(dir, "cp1252.csv"), bytes);
    let p = await fresh();
    let input = await p.$("#table-file");
    await input.uploadFile(join(dir, "cp1252.csv"));
    await p.waitForFunction(() => document.getElementById("args").value === "--points table.csv");
    assert.equal(await textOf(p, "#status"), "tables ready");
    let cli = execCli(["--points", "table.csv", "-c", "-i"], { "table.csv": bytes });
    assert.equal(cli.status, 0);
    assert.match(cli.stderr, /read as Windows-1252/);
    assert.equal(await textOf(p, "#messages"), cli.stderr.trimEnd());
    // The same bytes come back from the address.
    const again = await fresh(new URL(p.url()).hash);
    assert.equal(await textOf(again, "#messages"), cli.stderr.trimEnd());
    await again.close();
    await p.close();
    // A NUL in a row is no text in any encoding: refused as the command line refuses it.
    const broken = Buffer.concat([Buffer.from("T(C),R\n0,60"), Buffer.from([0]), Buffer.from("00\n70,450\n100,190\n")]);
    writeFileSync(join(dir, "nul.csv"), broken);
    p = await fresh();
    input = await p.$("#table-file");
    await input.uploadFile(join(dir, "nul.csv"));
    await p.waitForFunction(() => document.getElementById("args").value === "--points table.csv");
    assert.equal(await textOf(p, "#status"), "exit status 2: no tables");
    cli = execCli(["--points", "table.csv", "-c", "-i"], { "table.csv": broken });
    assert.equal(cli.status, 2);
    assert.equal(await textOf(p, "#messages"), cli.stderr.trimEnd());
    assert.deepEqual(await visibleLinks(p), []);
    assert.equal(await p.$eval("#table", (e) => e.getAttribute("aria-invalid")), "true");
    await p.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The command line's status and standard error, run as `thermtab`.
function execCli(args, files = {}) {
  const dir = mkdtempSync(join(tmpdir(), "thermtab-web-"));
  try {
    for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
    const run = spawnSync(thermtab, args, { cwd: dir, argv0: "thermtab", encoding: "utf8" });
    return { status: run.status, stderr: run.stderr, stdout: run.stdout };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("a refusal is one line at the field it belongs to, and the plot is no empty box", async () => {
  for (const [args, fields, message] of [
    ["--sensor gm -bx", ["#bias"], 'ERROR: Invalid bias resistor value. "x"'],
    ["--sensor gm --supply x", ["#supply"], 'thermtab: --supply needs a positive number of volts, not "x"'],
    ["--sensor gm --parallel 4.7m", ["#parallel"], 'thermtab: --parallel: "4.7m": ohms take k or M as a prefix, not m'],
    ["--sensor bosh", ["#preset"], "thermtab: unknown sensor \"bosh\"; the nearest: bosch-2k5 ('thermtab --sensor list' shows them all)"],
    ["-t0,70 -r6000,450,190 -C", ["#t1", "#t2", "#t3"], 'ERROR: Wrong number of temperature values (should be 3) "0,70"'],
    ["--beta 3950,x", ["#r0"], "thermtab: --beta 3950,x: a beta sensor is BETA,R0[,T0], all positive; write it as " +
      "--beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)"],
  ]) {
    const p = await fresh(link(args));
    assert.equal(await textOf(p, "#messages"), message, args);
    assert.deepEqual(await p.$$eval("[aria-invalid=true]", (es) => es.map((e) => "#" + e.id)), fields, args);
    assert.equal(await p.$eval("#plot", (e) => e.getClientRects().length), 0, args);
    assert.equal(await textOf(p, "#plot-note"), "No plot: these inputs give no table.");
    await p.close();
  }
});

test("a maker's table is read in its header's unit unless a unit is chosen", async () => {
  const fahrenheit = "Temp (°F),Resistance (ohm)\n32,9000\n100,2000\n200,300\n";
  const p = await fresh();
  await p.select("#mode", "table");
  await setField(p, "#table", fahrenheit);
  assert.equal(await value(p, "#args"), "--points table.csv");
  assert.equal(await textOf(p, "#status"), "tables ready");
  const cli = commandLine(["--points", "table.csv", "-c", "-i"], { "table.csv": fahrenheit });
  assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"]);
  await p.select("#table-unit", "-C");
  assert.equal(await value(p, "#args"), "--points table.csv -C");
  assert.equal(await textOf(p, "#status"), "exit status 2: no tables");
  await p.close();
});

test("the air table may have a sensor and bias of its own, each from its own command line", async () => {
  const p = await fresh(link("--sensor gm -b2490", "&air=" + encodeURIComponent("--sensor bosch-2k5 -b2200")));
  assert.equal(await value(p, "#air-own"), true);
  for (const [selector, v] of [["#preset", "gm"], ["#bias", "2490"], ["#air-preset", "bosch-2k5"], ["#air-bias", "2200"]])
    assert.equal(await value(p, selector), v, selector);
  assert.equal(await textOf(p, "#command"), "thermtab --sensor gm -b2490 -c\nthermtab --sensor bosch-2k5 -b2200 -i");
  const coolantCli = commandLine(["--sensor", "gm", "-b2490", "-c"]);
  const airCli = commandLine(["--sensor", "bosch-2k5", "-b2200", "-i"]);
  assert.equal(await fetchLink(p, "download-coolant"), coolantCli.tables["thermfactor.inc"]);
  assert.equal(await fetchLink(p, "download-air"), airCli.tables["airdenfactor.inc"]);
  assert.match(await textOf(p, "#messages"), /^Coolant \(thermtab --sensor gm -b2490 -c\):\n[\s\S]*\n\nAir \(thermtab --sensor bosch-2k5 -b2200 -i\):\n/);
  assert.equal(await p.$$eval("#plot polyline.temperature, #plot polyline.air-temperature", (es) => es.length), 2);
  assert.match(await textOf(p, "#key"), /coolant sensor's temperature[\s\S]*air sensor's temperature/);
  // Each field edits its own command line.
  await setField(p, "#air-bias", "1k");
  assert.equal(await value(p, "#air-args"), "--sensor bosch-2k5 -b1000");
  assert.equal(await value(p, "#args"), "--sensor gm -b2490");
  assert.match(p.url(), /#args=--sensor%20gm%20-b2490&air=--sensor%20bosch-2k5%20-b1000$/);
  // An error in one is that one's: the other's table is still offered.
  await setField(p, "#air-bias", "1x");
  assert.equal(await textOf(p, "#status"), "Coolant: tables ready; Air: exit status 2: no tables");
  assert.deepEqual(await visibleLinks(p), ["download-coolant"]);
  assert.equal(await p.$eval("#air-bias", (e) => e.getAttribute("aria-invalid")), "true");
  // Unticked, both tables are the coolant sensor's again, and the link says so.
  await p.click("#air-own");
  assert.equal(await textOf(p, "#command"), "thermtab --sensor gm -b2490 -c -i");
  assert.doesNotMatch(p.url(), /&air=/);
  // Ticked, the air sensor starts as the coolant's.
  await p.click("#air-own");
  assert.equal(await value(p, "#air-args"), "--sensor gm -b2490");
  await p.close();
});

test("an air line that asks for files or another action is refused, saying why", async () => {
  const cases = [
    ["-c", /^thermtab: the air sensor's line asks for -c, which writes thermfactor.inc: /],
    ["--sensor gm --read thermfactor.inc", /^thermtab: the air sensor's line asks for --read, which reads a file: /],
    ["--sensor gm --help", /^thermtab: the air sensor's line asks for --help, another action than the air table: /],
    ["--sensor list", /^thermtab: the air sensor's line asks for --sensor list, another action than the air table: /],
    ["--sensor list=gm", /^thermtab: the air sensor's line asks for --sensor list, another action than the air table: /],
    ["--page", /^thermtab: the air sensor's line asks for --page, another action than the air table: /],
  ];
  for (const [air, said] of cases) {
    const p = await fresh(link("--sensor gm", "&air=" + encodeURIComponent(air)));
    assert.equal(await textOf(p, "#status"), "Coolant: tables ready; Air: exit status 2: no tables", air);
    assert.match((await textOf(p, "#messages")).split("\n\nAir ")[1].split("\n")[1], said, air);
    assert.deepEqual(await visibleLinks(p), ["download-coolant"], air);
    // Nothing to copy that would run it: the air's line is shown as not run.
    assert.match((await textOf(p, "#command")).split("\n")[1], /^# not run: the air sensor's line asks for /, air);
    await p.close();
  }
  // A label that looks like an option is a label: -l takes it whatever it is.
  const q = await fresh(link("--sensor gm", "&air=" + encodeURIComponent("--sensor gm -l -c")));
  assert.equal(await textOf(q, "#status"), "Coolant: tables ready; Air: tables ready, with a warning: confirm it below to download them");
  await q.close();
});

test("the chosen sensor's points and source are shown, and the command can be copied", async () => {
  const p = await fresh(link("--sensor mazda"));
  assert.match(await textOf(p, "#preset-about"), /^points \(°C, ohm\): -20:16150 40:1150 80:330; source: rusefi\/rusefi /);
  await p.select("#preset", "gm");
  assert.match(await textOf(p, "#preset-about"), /^points \(°C, ohm\): -40:100000 40:1459 130:70;/);
  await p.evaluate(() => {
    window.copied = null;
    navigator.clipboard.writeText = (t) => { window.copied = t; return Promise.resolve(); };
  });
  await p.click("#copy-command");
  await p.waitForFunction(() => document.getElementById("copied").textContent === "copied");
  assert.equal(await p.evaluate(() => window.copied), "thermtab --sensor gm -c -i");
  await p.close();
});

// Every visible text at least 12 CSS px, the plot's as drawn; nothing wider
// than its box; the page no wider than the screen.
async function layoutFaults(p) {
  return p.evaluate(() => {
    const faults = [];
    if (document.documentElement.scrollWidth > window.innerWidth)
      faults.push(`page ${document.documentElement.scrollWidth} px wide`);
    for (const e of document.querySelectorAll("body *")) {
      if (!e.getClientRects().length || e.closest("[hidden]") || e.tagName === "SCRIPT" || e.tagName === "OPTION") continue;
      const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== "");
      if (own) {
        const scale = e instanceof SVGElement ? e.ownerSVGElement.getScreenCTM().a : 1;
        const size = parseFloat(getComputedStyle(e).fontSize) * scale;
        if (size < 12) faults.push(`${e.tagName}#${e.id}.${e.className.baseVal ?? e.className} text ${size.toFixed(1)} px`);
      }
      if (e.matches("#messages, #status, #command, #hover, #confirm-text, .field-error, .about, select, #plot-note") &&
          e.scrollWidth > e.clientWidth + 1)
        faults.push(`${e.tagName}#${e.id} overflows: ${e.scrollWidth} > ${e.clientWidth}`);
      if (e.tagName === "SELECT" && e.selectedOptions.length) {
        // The chosen option shown whole: its text no wider than the box less the arrow.
        const ctx = document.createElement("canvas").getContext("2d");
        ctx.font = getComputedStyle(e).font;
        const needed = ctx.measureText(e.selectedOptions[0].textContent).width + 24;
        if (needed > e.clientWidth) faults.push(`${e.tagName}#${e.id} cuts "${e.selectedOptions[0].textContent}"`);
      }
      const box = e.getBoundingClientRect();
      const fieldset = e.parentElement && e.closest("fieldset");
      if (fieldset && e.matches("select, input, textarea") && box.right > fieldset.getBoundingClientRect().right + 1)
        faults.push(`${e.tagName}#${e.id} runs out of its fieldset`);
    }
    return faults;
  });
}

test("on a phone and a desktop: no sideways scrolling, every message whole, no text under 12 px", async () => {
  const states = [
    link("--sensor gm"),
    link("--sensor gm -b2.2"),
    link("--sensor gm -bx"),
    link("--sensor gm --supply 5 --adc-ref 3.3 -l 'a label long enough to wrap on a small phone screen, and more'"),
    link("--sensor ford", "&air=" + encodeURIComponent("--sensor bmw -b2200")),
  ];
  for (const viewport of [
    { width: 390, height: 844, isMobile: true, hasTouch: true },
    { width: 1280, height: 900 },
  ]) {
    for (const hash of states) {
      const p = await fresh(hash, viewport);
      await p.select("#mode", "preset");
      assert.deepEqual(await layoutFaults(p), [], `${viewport.width} px, ${decodeURIComponent(hash)}`);
      for (const id of ["#preset", "#bias", "#label"]) {
        // The status and the downloads stay in sight while a field is edited.
        await p.$eval(id, (e) => e.scrollIntoView({ block: "center" }));
        if (id !== "#preset") await setField(p, id, id === "#bias" ? "2200" : "x");
        const seen = await p.evaluate(() => {
          const inView = (e) => { const b = e.getBoundingClientRect(); return b.top >= 0 && b.bottom <= window.innerHeight; };
          return { status: inView(document.getElementById("status")), links: [...document.querySelectorAll(".downloads a:not([hidden])")].every(inView) };
        });
        assert.deepEqual(seen, { status: true, links: true }, `${viewport.width} px, ${id} in view`);
      }
      await p.close();
    }
  }
});

test("the example is marked as one until a field is changed", async () => {
  const p = await fresh("");
  assert.equal(await p.$eval("#example-note", (e) => e.hidden), false);
  const linkTexts = () => p.$$eval(".downloads a:not([hidden])", (as) => as.map((a) => a.textContent));
  assert.deepEqual(await linkTexts(), ["Download thermfactor.inc (example)", "Download airdenfactor.inc (example)"]);
  await setField(p, "#t2", "71");
  assert.equal(await p.$eval("#example-note", (e) => e.hidden), true);
  assert.deepEqual(await linkTexts(), ["Download thermfactor.inc", "Download airdenfactor.inc"]);
  await p.close();
  const q = await fresh(link("-t0,70,100 -r6000,450,190 -C"));  // a link of one's own is no example
  assert.equal(await q.$eval("#example-note", (e) => e.hidden), true);
  await q.close();
});

test("options that cannot apply to the sensor are not offered", async () => {
  for (const [args, interpolate, sender] of [
    ["--sensor gm", false, false],        // three points: solved, nothing to follow
    ["--sensor ford", true, false],       // twelve rows
    ["-t0,70,100 -r6000,450,190 -C", false, false],
    ["--beta 3950,10000", false, false],
    ["--sensor gm --interpolate", true, false],  // what the arguments hold is shown
  ]) {
    const p = await fresh(link(args));
    const shown = (id) => p.$eval(id, (e) => e.getClientRects().length > 0);
    assert.deepEqual([await shown("#interpolate"), await shown("#voltage-output")], [interpolate, sender], args);
    await p.close();
  }
  const p = await fresh(link("-C"));
  await p.select("#mode", "table");
  assert.deepEqual([await p.$eval("#interpolate", (e) => e.getClientRects().length > 0),
    await p.$eval("#voltage-output", (e) => e.getClientRects().length > 0)], [true, true], "a table");
  await p.close();
});

test("ready soon after navigation, against an empty page opened the same way", async () => {
  // The page's own clock from navigation to ready, beside the floor of any
  // page from file://: one that holds nothing and says ready at once. The
  // ratio, not the milliseconds, is what this machine can judge. (A floor of
  // the page's own bytes would reward a larger page: its floor grows too.)
  const dir = mkdtempSync(join(tmpdir(), "thermtab-web-"));
  const floorPath = join(dir, "floor.html");
  writeFileSync(floorPath, "<!doctype html><body><script>window.thermtab = {readyMs: performance.now()}; " +
    "document.body.dataset.ready = 'true';</script></body>");
  let marks = [];
  const readyOf = async (path, hash) => {
    const p = await fresh(hash, { width: 1280, height: 900 }, path);
    const ms = await p.evaluate(() => window.thermtab.readyMs);
    if (path === page_path)
      marks = await p.evaluate(() => performance.getEntriesByType("mark").map((m) => `${m.name} ${m.startTime.toFixed(0)}`));
    await p.close();
    return ms;
  };
  const ratios = [], pages = [], floors = [];
  for (let round = 0; round < 7; round++) {
    const page = await readyOf(page_path, link("-t0,70,100 -r6000,450,190 -C"));
    const floor = await readyOf(floorPath, "");
    pages.push(page);
    floors.push(floor);
    ratios.push(page / floor);
  }
  rmSync(dir, { recursive: true, force: true });
  const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
  console.log(`ready ${median(pages).toFixed(0)} ms after navigation, an empty page ` +
    `${median(floors).toFixed(0)} ms: ratio ${median(ratios).toFixed(2)} (the last: ${marks.join(", ")})`);
  // About 4 on an idle machine (the page before its module was compressed
  // and begun at the top: about 5); a page doing twice its work passes 6.
  assert.ok(median(ratios) < 6, `ratio ${median(ratios)}`);
});

test("the plot reads out a count by touch and by keyboard", async () => {
  const p = await fresh(link("-t0,70,100 -r6000,450,190 -C"), { width: 390, height: 844, isMobile: true, hasTouch: true });
  const box = await p.$eval("#plot", (e) => { const b = e.getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; });
  await p.evaluate((y) => window.scrollTo(0, y - 100), box.y + (await p.evaluate(() => window.scrollY)));
  const at = await p.$eval("#plot", (e) => { const b = e.getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
  await p.touchscreen.tap(at.x, at.y);
  const touched = await textOf(p, "#hover");
  assert.match(touched, /^count \d+: sensor: [\d.]+ ohm, -?[\d.]+ °F, coolant byte \d+, density [\d.]+ %$/);
  const count = +/^count (\d+)/.exec(touched)[1];
  // The console table's row for that count says the same.
  const row = (await textOf(p, "#console")).split("\n").find((l) => new RegExp(`^\\s*${count} - `).test(l));
  assert.ok(touched.includes(`: ${row.trim().split(/\s+/)[2]} ohm, ${row.trim().split(/\s+/)[3]} °F`), `${touched} / ${row}`);
  await p.$eval("#plot", (e) => e.focus());
  await p.keyboard.press("ArrowRight");
  assert.match(await textOf(p, "#hover"), new RegExp(`^count ${count + 1}: `));
  await p.keyboard.press("Home");
  assert.match(await textOf(p, "#hover"), /^count 0: /);
  assert.equal(await p.$eval("#plot", (e) => e.getAttribute("aria-valuenow")), "0");
  await p.close();
});

test("the band of each count and a bias to fit, as the command line gives them", async () => {
  const p = await fresh(link("--beta 3500,10000"));
  await setField(p, "#band-on", true);
  const cli = execCli(["--beta", "3500,10000", "--tolerance", "1,1,0.1"]);
  assert.equal(cli.status, 0);
  const row = cli.stdout.split("\n").find((l) => l.startsWith("128 ")).split(" ");
  // The band is drawn on an axis of its own: each side less the count's own
  // temperature, for the counts from -40 to 250 °F, both sides bounded.
  const drawn = cli.stdout.split("\n").filter((l) => /^\d+ /.test(l)).map((l) => l.split(" "))
    .filter((f) => +f[1] >= -40 && +f[1] <= 250 && f[2] !== "open" && f[3] !== "open");
  const corners = await p.$eval("#band-plot polygon.band", (e) => e.getAttribute("points").trim().split(/\s+/).length);
  assert.equal(corners, 2 * drawn.length);
  assert.equal(await p.$$eval("#plot polygon", (es) => es.length), 0);
  // Seen, at a size of its own.
  assert.ok(await p.$eval("#band-plot", (e) => e.getBoundingClientRect().height > 100), "the band's plot is shown");
  const widest = Math.max(...drawn.map((f) => Math.max(+f[1] - +f[2], +f[3] - +f[1])));
  const yTicks = await p.$$eval("#band-plot text.tick.y", (es) => es.map((e) => e.textContent));
  assert.ok(yTicks.length >= 3, `${yTicks}`);
  assert.ok(Math.max(...yTicks.map((t) => Math.abs(+t))) <= Math.ceil(widest), `${yTicks} for a band of ${widest}`);
  // The summary as the report gives it: the band near 32..212 °F, and the worst step named as resolution.
  const status = await textOf(p, "#band-status");
  assert.match(status, /^sensor: R25 ±1 %, B ±1 % \(the curve's B25\/85 is 3500.0 K\)/);
  for (const t of [32, 68, 104, 140, 176, 212]) assert.match(status, new RegExp(`^  ${t} °F: count \\d+, `, "m"));
  assert.match(status, /^resolution \(the worst step between 32 and 212 °F, not the band\): /m);
  await p.$eval("#plot", (e) => e.focus());
  await p.keyboard.press("Home");
  for (let i = 0; i < 128; i++) await p.keyboard.press("ArrowRight");
  assert.match(await textOf(p, "#hover"), new RegExp(`^count 128: sensor: \\S+ ohm, ${row[1]} °F \\(${row[2]} to ${row[3]} °F\\)`));
  // A tolerance the command line refuses is said, and the band goes.
  await setField(p, "#tol-b", "-1");
  assert.match(await textOf(p, "#band-status"), /^thermtab: --tolerance: -1 % for B is negative/);
  assert.equal(await p.$$eval("#band-plot polygon.band", (es) => es.length), 0);
  // The suggestion is the command line's, as a table under its headings.
  await setField(p, "#bias-low", "-40C");
  await setField(p, "#bias-high", "100C");
  await p.click("#suggest");
  const suggested = execCli(["--beta", "3500,10000", "--suggest-bias", "-40C,100C"]);
  const lines = suggested.stdout.trim().split("\n");
  const heading = lines.find((l) => l.startsWith("# bias (ohm), "));
  const headers = await p.$$eval("#suggestion-table th", (es) => es.map((e) => e.textContent).filter(Boolean));
  assert.deepEqual(headers, heading.slice(2).split(/, (?=[a-z])/));
  const cells = await p.$$eval("#suggestion-table tbody tr", (rs) => rs.map((r) =>
    [...r.querySelectorAll("td:not(:last-child)")].map((c) => c.textContent).join(" ")));
  assert.deepEqual(cells, lines.filter((l) => !l.startsWith("#")));
  // A choice fills the bias field, and the command line follows.
  const first = cells[0].split(" ")[0];
  await p.click("#suggestion-table tbody tr button");
  assert.equal(await value(p, "#bias"), first);
  assert.match(await value(p, "#args"), new RegExp(`-b${first}\\b`));
  await p.close();
});

test("which sensor and circuit: the page's report is the command line's", async () => {
  const ect = "T(°C),R (kΩ),U[V]\n-10,7.0 - 11.4,4.4\n20,2.1 - 2.9,3.5\n50,0.68-1.00,2.2\n90,0.236 - 0.260,0.9\n";
  const p = await fresh(link("--points table.csv", "&table=" + encodeURIComponent(ect)));
  await p.click("#identify");
  const cli = execCli(["--points", "table.csv", "--identify"], { "table.csv": ect });
  assert.equal(cli.status, 0);
  assert.equal(await textOf(p, "#identify-report"), cli.stdout.replace(/\n$/, ""));
  assert.match(await textOf(p, "#identify-report"), /# together the rows imply a pull-up of /);
  // The next step, from the report: the preset that explains the rows best.
  const best = cli.stdout.split("\n")[cli.stdout.split("\n").findIndex((l) => l.startsWith("# sensor ")) + 1].split(" ")[0];
  assert.deepEqual(await p.$$eval("#identify-next button", (bs) => bs.map((b) => b.textContent)), [`use this preset, ${best}`]);
  await p.click("#identify-next button");
  assert.equal(await value(p, "#args"), `--sensor ${best}`);
  assert.equal(await textOf(p, "#status"), "tables ready");
  // Without rows to explain (the example's three points, or a preset), the
  // page says what to paste, in its own words, and runs nothing.
  for (const hash of ["", link("--sensor gm")]) {
    const q = await fresh(hash);
    await q.click("#identify");
    assert.match(await textOf(q, "#identify-report"), /^Paste your rows into the table field above/);
    assert.deepEqual(await q.$$eval("#identify-next button", (bs) => bs.length), 0);
    await q.close();
  }
  // With the sensor named, the pull-up it implies is the next step.
  const gm = "T(°C),U(V)\n-20,4.60\n0,4.25\n20,3.55\n40,2.55\n60,1.65\n80,1.00\n100,0.59\n";
  const r = await fresh(link("--points table.csv", "&table=" + encodeURIComponent(gm)));
  await setField(r, "#args", "--points table.csv --sensor gm");
  await r.click("#identify");
  const pull = await r.$$eval("#identify-next button", (bs) => bs.map((b) => b.textContent));
  assert.equal(pull.length, 1);
  assert.match(pull[0], /^use this pull-up, \d+ ohm$/);
  await r.click("#identify-next button");
  assert.equal(await value(r, "#bias"), pull[0].match(/\d+/)[0]);
  await p.close();
  await r.close();
});

test("the status and the downloads stay in sight at each report, and the suggestion fits a phone", async () => {
  const ect = "T(°C),R (kΩ),U[V]\n-10,7.0 - 11.4,4.4\n20,2.1 - 2.9,3.5\n50,0.68-1.00,2.2\n90,0.236 - 0.260,0.9\n";
  for (const viewport of [{ width: 390, height: 844, isMobile: true, hasTouch: true }, { width: 1280, height: 900 }]) {
    const p = await fresh(link("--points table.csv", "&table=" + encodeURIComponent(ect)), viewport);
    await setField(p, "#band-on", true);
    await p.click("#suggest");
    await p.click("#identify");
    for (const id of ["#band-status", "#suggestion-table", "#identify-report", "#console"]) {
      await p.$eval(id, (e) => e.scrollIntoView({ block: "center" }));
      const seen = await p.evaluate(() => {
        const inView = (e) => { const b = e.getBoundingClientRect(); return b.top >= 0 && b.bottom <= window.innerHeight; };
        return { status: inView(document.getElementById("status")),
          links: [...document.querySelectorAll(".downloads a:not([hidden])")].every(inView) };
      });
      assert.deepEqual(seen, { status: true, links: true }, `${viewport.width} px, at ${id}`);
    }
    // No sideways scrolling: the page, and the suggestion's table, as wide as the screen at most.
    assert.ok(await p.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${viewport.width} px`);
    const table = await p.$eval("#suggestion-table", (e) => [e.scrollWidth, e.getBoundingClientRect().right, window.innerWidth]);
    assert.ok(table[0] <= table[2] && table[1] <= table[2], `${viewport.width} px: the suggestion is ${table[0]} px wide`);
    await p.close();
  }
});

test("volts, counts and logs: the measured-on circuit, --log, --interpolate and --voltage-output", async () => {
  const sender = "T(°C),U[V]\n-39.8,0.812\n150,4.688\n";
  const p = await fresh();
  await p.select("#mode", "table");
  await setField(p, "#table", sender);
  await setField(p, "#voltage-output", true);
  assert.equal(await value(p, "#args"), "--points table.csv --voltage-output");
  assert.equal(await textOf(p, "#status"), "tables ready");
  const cli = commandLine(["--points", "table.csv", "--voltage-output", "-c", "-i"], { "table.csv": sender });
  assert.equal(await fetchLink(p, "download-coolant"), cli.tables["thermfactor.inc"]);
  await p.close();
  // The second column named by a choice: written into the table's header, where it shows.
  const r = await fresh();
  await r.select("#mode", "table");
  await setField(r, "#table", "T(°C),R\n-39.8,0.812\n150,4.688\n");
  await setField(r, "#voltage-output", true);
  assert.match(await textOf(r, "#status"), /^exit status 2/);
  await r.select("#table-column", "U[V]");
  assert.equal(await value(r, "#table"), "T(°C),U[V]\n-39.8,0.812\n150,4.688\n");
  assert.equal(await textOf(r, "#status"), "tables ready");
  await r.close();
  // A link with every one of them fills the form; an edit of one keeps the rest.
  const counts = "T(°C),counts\n0,230\n25,180\n50,120\n75,75\n100,45\n";
  const q = await fresh(link("--points table.csv --measured-on bias=2k2 --log --interpolate",
    "&table=" + encodeURIComponent(counts)));
  for (const [selector, v] of [["#mode", "table"], ["#measured-on", "bias=2k2"], ["#log", true], ["#interpolate", true],
    ["#voltage-output", false]])
    assert.equal(await value(q, selector), v, selector);
  await setField(q, "#measured-on", "bias=2k2,bits=8");
  assert.equal(await value(q, "#args"), "--points table.csv --measured-on bias=2k2,bits=8 --log --interpolate");
  await setField(q, "#log", false);
  assert.equal(await value(q, "#args"), "--points table.csv --measured-on bias=2k2,bits=8 --interpolate");
  await q.close();
});

test("the page's options are the core's: the grammar and the hints of --help", async () => {
  const p = await fresh();
  const options = await p.evaluate(() => window.thermtab.options());
  const help = execCli(["--help"]).stdout;
  // Every option --help lists, with the value it takes, and no other.
  const listed = [...help.matchAll(/^  --([a-z0-9-]+)(?: (\S+))?/gm)].map((m) => [m[1], m[2] || ""]);
  assert.deepEqual(options.map((o) => [o.name, o.value]), listed);
  // A field's hint is its option's help line.
  const supply = options.find((o) => o.name === "supply");
  assert.equal(await p.$eval("#supply", (e) => e.closest("label").title), `--supply VOLTS: ${supply.help}`);
  // A value that looks like an option is read as the value, by the core's grammar.
  await setField(p, "#args", "--measured-on --log");
  assert.equal(await value(p, "#log"), false);
  await p.close();
});

test("nothing went to the network and nothing failed", () => {
  assert.deepEqual(problems, []);
});
