// thermtab.html in Debian's chromium, from file:// with nothing reachable
// but the page itself: its downloads must be the command line's bytes.
//   node --test tests/web/page.test.mjs   (PAGE, THERMTAB, GOLDEN_DIR, EXAMPLES_DIR set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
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

test("nothing went to the network and nothing failed", () => {
  assert.deepEqual(problems, []);
});
