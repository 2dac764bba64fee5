// thermtab's page. Everything it shows comes from the WebAssembly module,
// the same C++ core as the command line: this script collects the inputs as
// command-line arguments, runs the module, and renders what it returns.
(function () {
  "use strict";

  const utf8 = new TextEncoder();
  const text = new TextDecoder();
  let exports = null;

  // ---- The module ---------------------------------------------------------

  function moduleBytes() {
    const base64 = document.getElementById("thermtab-wasm").textContent.trim();
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The little of WASI the core asks for: it never reads or writes a real
  // descriptor (its files are memory), only random bytes for temporary names.
  function wasi() {
    const EBADF = 8;
    const view = () => new DataView(exports.memory.buffer);
    return {
      random_get(at, length) {
        crypto.getRandomValues(new Uint8Array(exports.memory.buffer, at, length));
        return 0;
      },
      fd_write(fd, iovs, count, written) {
        let n = 0;
        for (let i = 0; i < count; i++) n += view().getUint32(iovs + 8 * i + 4, true);
        view().setUint32(written, n, true);
        return 0;
      },
      fd_read: () => EBADF,
      fd_close: () => 0,
      fd_seek: () => EBADF,
      fd_fdstat_get: () => EBADF,
    };
  }

  const ready = WebAssembly.instantiate(moduleBytes(), { wasi_snapshot_preview1: wasi() }).then((made) => {
    exports = made.instance.exports;
    exports._initialize();
  });

  function pass(bytes) {
    const at = exports.thermtab_buffer(bytes.length);
    new Uint8Array(exports.memory.buffer, at, bytes.length).set(bytes);
  }

  function result(which) {
    const at = exports.thermtab_result(which);
    const size = exports.thermtab_result_size(which);
    return text.decode(new Uint8Array(exports.memory.buffer, at, size).slice());
  }

  const tableNames = ["thermfactor.inc", "airdenfactor.inc"];

  // Runs thermtab with `args` (an array of strings) on `files` ({name: text})
  // as its disk. Returns {status, console, messages, files}, the files being
  // the tables the run wrote ({"thermfactor.inc": text, ...}).
  function run(args, files) {
    if (!exports) throw new Error("thermtab is not ready yet: wait for thermtab.ready");
    exports.thermtab_clear_files();
    for (const [name, content] of Object.entries(files || {})) {
      const nameBytes = utf8.encode(name);
      const all = new Uint8Array([...nameBytes, ...utf8.encode(content)]);
      pass(all);
      exports.thermtab_put_file(nameBytes.length);
    }
    pass(utf8.encode(args.map((a) => a + "\0").join("")));
    const status = exports.thermtab_run();
    const out = { status, console: result(0), messages: result(1), files: {} };
    for (const name of tableNames) {
      if (files && name in files) continue;
      pass(utf8.encode(name));
      if (exports.thermtab_result_size(2) > 0) out.files[name] = result(2);
    }
    return out;
  }

  window.thermtab = { ready, run };

  // ---- The form -----------------------------------------------------------

  const $ = (id) => document.getElementById(id);

  // Splits a command line as a shell would for these arguments: spaces
  // separate, quotes group.
  function splitArgs(line) {
    const args = [];
    let current = null;
    let quote = null;
    for (const c of line) {
      if (quote) {
        if (c === quote) quote = null;
        else current += c;
      } else if (c === '"' || c === "'") {
        quote = c;
        current = current || "";
      } else if (/\s/.test(c)) {
        if (current !== null) args.push(current);
        current = null;
      } else {
        current = (current || "") + c;
      }
    }
    if (current !== null) args.push(current);
    return args;
  }

  function quoteArg(a) {
    return /^[-\w.,:+=/]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'";
  }

  // The arguments the form describes, without -c and -i.
  function formArgs() {
    const args = [];
    const mode = $("mode").value;
    const unit = $("unit").value;
    const value = (id) => $(id).value.trim();
    if (mode === "preset") {
      args.push("--sensor", $("preset").value);
    } else if (mode === "points") {
      args.push("-t" + [1, 2, 3].map((k) => value("t" + k)).join(","));
      args.push("-r" + [1, 2, 3].map((k) => value("r" + k)).join(","));
      if (unit) args.push(unit);
    } else if (mode === "coefficients") {
      args.push("-s" + ["a", "b", "c"].map(value).join(","));
    } else if (mode === "table") {
      args.push("--points", "table.csv");
      if (unit) args.push(unit);
    } else if (mode === "beta") {
      args.push("--beta", [value("beta"), value("r0"), value("t0")].filter((v) => v !== "").join(","));
      if (unit) args.push(unit);
    }
    if (value("bias") !== "") args.push("-b" + value("bias"));
    if ($("label").value !== "") args.push("-l", $("label").value);
    for (const option of ["supply", "adc-ref", "parallel", "series"])
      if (value(option) !== "") args.push("--" + option, value(option));
    if (value("divider-top") !== "" || value("divider-bottom") !== "")
      args.push("--divider", value("divider-top") + "," + value("divider-bottom"));
    return args;
  }

  function showMode() {
    for (const group of document.querySelectorAll("[data-mode]"))
      group.hidden = !group.dataset.mode.split(" ").includes($("mode").value);
  }

  // ---- Rendering ----------------------------------------------------------

  // Console rows: "count - resistance temperature density".
  function consoleRows(consoleText) {
    const rows = [];
    for (const line of consoleText.split("\n")) {
      const m = /^\s*(\d+) -\s+(\S+)\s+(\S+)\s+(\S+)$/.exec(line);
      if (m) rows.push({ count: +m[1], resistance: m[2], temperature: m[3], density: m[4] });
    }
    return rows;
  }

  // The coolant bytes as the include file holds them: "DB 123T".
  function tableBytes(fileText) {
    const bytes = [];
    for (const line of (fileText || "").split("\n")) {
      const m = /^\tDB\t\s*(\d+)T/.exec(line);
      if (m) bytes.push(+m[1]);
    }
    return bytes;
  }

  function plot(rows, coolant) {
    const svg = $("plot");
    const width = 640, height = 320, left = 48, right = 12, top = 12, bottom = 32;
    const points = rows.filter((r) => isFinite(+r.temperature));
    svg.innerHTML = "";
    if (points.length === 0) return;
    const values = points.map((r) => +r.temperature).concat(coolant.filter((b, i) => i > 0 && i < 255).map((b) => b - 40));
    const low = Math.max(Math.min(...values), -100), high = Math.min(Math.max(...values), 400);
    const x = (count) => left + ((width - left - right) * count) / 255;
    const y = (t) => top + ((height - top - bottom) * (high - Math.min(Math.max(t, low), high))) / (high - low || 1);
    const ns = "http://www.w3.org/2000/svg";
    const add = (name, attributes, content) => {
      const e = document.createElementNS(ns, name);
      for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
      if (content) e.textContent = content;
      svg.appendChild(e);
      return e;
    };
    for (let t = Math.ceil(low / 50) * 50; t <= high; t += 50) {
      add("line", { x1: left, x2: width - right, y1: y(t), y2: y(t), class: "grid" });
      add("text", { x: left - 6, y: y(t) + 4, class: "tick", "text-anchor": "end" }, String(t));
    }
    for (let c = 0; c <= 250; c += 50) add("text", { x: x(c), y: height - 12, class: "tick", "text-anchor": "middle" }, String(c));
    add("text", { x: width / 2, y: height - 0, class: "axis", "text-anchor": "middle" }, "ADC count");
    const flashed = coolant.map((b, i) => (i > 0 && i < 255 ? x(i) + "," + y(b - 40) : null)).filter(Boolean);
    add("polyline", { points: flashed.join(" "), class: "flashed" });
    add("polyline", { points: points.map((r) => x(r.count) + "," + y(+r.temperature)).join(" "), class: "temperature" });
    const marker = add("circle", { r: 4, class: "marker", visibility: "hidden" });
    svg.onmousemove = (event) => {
      const box = svg.getBoundingClientRect();
      const count = Math.round(((event.clientX - box.left) * (width / box.width) - left) * (255 / (width - left - right)));
      const row = points.find((r) => r.count === count);
      if (!row) return;
      marker.setAttribute("cx", x(row.count));
      marker.setAttribute("cy", y(+row.temperature));
      marker.setAttribute("visibility", "visible");
      $("hover").textContent = `count ${row.count}: ${row.resistance} ohm, ${row.temperature} °F, coolant byte ${coolant[row.count]}, density ${row.density} %`;
    };
  }

  function download(name, content) {
    const a = $(name === "thermfactor.inc" ? "download-coolant" : "download-air");
    if (content === undefined) {
      a.hidden = true;
      return;
    }
    const windows = $("line-ends").value === "crlf";
    const bytes = utf8.encode(windows ? content.replace(/\n/g, "\r\n") : content);
    if (a.href) URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    a.download = name;
    a.hidden = false;
  }

  // Runs the arguments of the command line field and shows what comes back.
  function update() {
    const started = performance.now();
    const args = splitArgs($("args").value);
    const files = {};
    if (args.includes("table.csv")) files["table.csv"] = $("table").value;
    const tables = run(args.concat(["-c", "-i"]), files);
    const shown = run(args, files);
    $("command").textContent = ["thermtab"].concat(args, ["-c", "-i"]).map(quoteArg).join(" ");
    $("messages").textContent = (tables.messages || "(no warnings)").replace(/\n$/, "");
    $("status").textContent = tables.status === 0 ? "tables ready" : "exit status " + tables.status + ": no tables";
    $("console").textContent = tables.status === 0 ? shown.console : "";
    download("thermfactor.inc", tables.status === 0 ? tables.files["thermfactor.inc"] : undefined);
    download("airdenfactor.inc", tables.status === 0 ? tables.files["airdenfactor.inc"] : undefined);
    plot(tables.status === 0 ? consoleRows(shown.console) : [], tableBytes(tables.files["thermfactor.inc"]));
    const hash = "#args=" + encodeURIComponent($("args").value) +
      (files["table.csv"] !== undefined ? "&table=" + encodeURIComponent(files["table.csv"]) : "");
    history.replaceState(null, "", hash);
    window.thermtab.lastUpdateMs = performance.now() - started;
  }

  function fromForm() {
    $("args").value = formArgs().map(quoteArg).join(" ");
    update();
  }

  function start() {
    const presets = run(["--sensor", "list"]).console.split("\n").filter(Boolean);
    for (const line of presets) {
      const id = line.split("  ")[0];
      const option = document.createElement("option");
      option.value = id;
      option.textContent = line.split(";")[0];
      $("preset").appendChild(option);
    }
    const params = new URLSearchParams(location.hash.slice(1));
    if (params.has("table")) $("table").value = params.get("table");
    if (params.has("args")) {
      $("args").value = params.get("args");
      if (params.has("table")) $("mode").value = "table";
    } else {
      $("args").value = formArgs().map(quoteArg).join(" ");
    }
    showMode();
    for (const input of document.querySelectorAll("#form input, #form select, #form textarea")) {
      if (input.id === "args" || input.id === "line-ends") continue;
      input.addEventListener("input", () => {
        showMode();
        fromForm();
      });
    }
    $("args").addEventListener("input", update);
    $("line-ends").addEventListener("change", update);
    // A maker's table chosen as a file or dropped anywhere on the page.
    const takeTable = (file) => file && file.text().then((content) => {
      $("table").value = content;
      $("mode").value = "table";
      showMode();
      fromForm();
    });
    $("table-file").addEventListener("change", () => takeTable($("table-file").files[0]));
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      takeTable(event.dataTransfer.files[0]);
    });
    update();
    window.thermtab.readyMs = performance.now();
    document.body.dataset.ready = "true";
  }

  ready.then(start);
})();
