// thermtab's page. Everything it shows comes from the WebAssembly module,
// the same C++ core as the command line: this script collects the inputs as
// command-line arguments, runs the module, and renders what it returns.
(function () {
  "use strict";

  performance.mark("thermtab: script");
  const utf8 = new TextEncoder();
  const text = new TextDecoder();
  let exports = null;

  // ---- The module ---------------------------------------------------------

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

  // The module, begun at the top of the page (thermtab.html), made an
  // instance here. Marks on the way to ready say where the time goes.
  const ready = window.thermtabModule.then((module) => WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi() }))
    .then((instance) => {
      performance.mark("thermtab: module compiled");
      exports = instance.exports;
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

  // Runs thermtab with `args` (an array of strings) on `files` ({name: text,
  // or name: Uint8Array for a file's bytes as they are}) as its disk. Returns {status, console, messages, files}, the files being
  // the tables the run wrote ({"thermfactor.inc": text, ...}).
  function run(args, files) {
    if (!exports) throw new Error("thermtab is not ready yet: wait for thermtab.ready");
    exports.thermtab_clear_files();
    for (const [name, content] of Object.entries(files || {})) {
      const nameBytes = utf8.encode(name);
      const contentBytes = typeof content === "string" ? utf8.encode(content) : content;
      const all = new Uint8Array(nameBytes.length + contentBytes.length);
      all.set(nameBytes);
      all.set(contentBytes, nameBytes.length);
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

  // Ohms as a schematic writes them (2k2, 4.7k, 4R7) as the plain ohms the
  // short options take, by the core's own rule: {ok, text}, text being the
  // plain ohms or the message that refuses them.
  function plainOhms(written) {
    pass(utf8.encode(written));
    const ok = exports.thermtab_ohms() === 1;
    return { ok, text: result(3) };
  }

  // The long options as the core's table has them: {name, value, group, help}.
  function options() {
    exports.thermtab_options();
    return result(3).split("\n").filter(Boolean).map((line) => {
      const [name, value, group, help] = line.split("\t");
      return { name, value, group, help };
    });
  }

  window.thermtab = { ready, run, plainOhms, options };


  // ---- Arguments ----------------------------------------------------------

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

  // The command line's own grammar, as far as the form needs it: the short
  // options with a value (attached, or the next argument whatever it is) and
  // the long options with one (--name=value or the next argument).
  const shortWithValue = "blrst";
  // The long options that take a value: from the core's table once it is ready.
  let longWithValue = [];
  // Long options without a value that the form shows as a tick.
  const flagKeys = ["strict", "log", "interpolate", "voltage-output"];
  // The arguments the form shows, each in its fields.
  const formKeys = ["t", "r", "s", "b", "l", "sensor", "points", "beta", "supply", "adc-ref", "divider", "parallel",
    "series", "unit", "measured-on", ...flagKeys];
  const sensorKeys = ["t", "r", "s", "sensor", "points", "beta"];

  // The arguments as items: {key, value, style} for one the form shows,
  // {key: null, tokens} for one it keeps as it is.
  function parseItems(tokens) {
    const items = [];
    for (let i = 0; i < tokens.length; i++) {
      const t = tokens[i];
      const long = /^--([^=]+)(?:=([\s\S]*))?$/.exec(t);
      if (t.length >= 2 && t[0] === "-" && shortWithValue.includes(t[1])) {
        if (t.length > 2) items.push({ key: t[1], value: t.slice(2), style: "attached" });
        else if (i + 1 < tokens.length) items.push({ key: t[1], value: tokens[++i], style: "separate" });
        else items.push({ key: null, tokens: [t] });
      } else if (t === "-C" || t === "-F") {
        items.push({ key: "unit", value: t });
      } else if (long && long[2] === undefined && flagKeys.includes(long[1])) {
        items.push({ key: long[1], value: t });
      } else if (long && longWithValue.includes(long[1])) {
        const shown = formKeys.includes(long[1]);
        if (long[2] !== undefined) {
          items.push(shown ? { key: long[1], value: long[2], style: "equals" } : { key: null, tokens: [t] });
        } else if (i + 1 < tokens.length) {
          const value = tokens[++i];
          items.push(shown ? { key: long[1], value, style: "separate" } : { key: null, tokens: [t, value] });
        } else {
          items.push({ key: null, tokens: [t] });
        }
      } else {
        items.push({ key: null, tokens: [t] });
      }
    }
    return items;
  }

  function tokensOf(items) {
    return items.flatMap((item) => {
      if (item.key === null) return item.tokens;
      if (item.key === "unit" || flagKeys.includes(item.key)) return [item.value];
      const name = item.key.length === 1 ? "-" + item.key : "--" + item.key;
      if (item.style === "attached") return [name + item.value];
      if (item.style === "equals") return [name + "=" + item.value];
      return [name, item.value];
    });
  }

  // A new argument is written as the usage screen writes it: -b2490, -l 'x',
  // --supply 5.
  function newItem(key, value) {
    return { key, value, style: key.length === 1 && key !== "l" ? "attached" : "separate" };
  }

  const lastItem = (items, key) => items.findLast((item) => item.key === key);

  // ---- The form -----------------------------------------------------------

  // Which fields show which argument; list fields join with commas.
  const fieldsOf = {
    t: ["t1", "t2", "t3"], r: ["r1", "r2", "r3"], s: ["a", "b", "c"], sensor: ["preset"], beta: ["beta", "r0", "t0"],
    b: ["bias"], l: ["label"], supply: ["supply"], "adc-ref": ["adc-ref"], divider: ["divider-top", "divider-bottom"],
    parallel: ["parallel"], series: ["series"], strict: ["strict"], "measured-on": ["measured-on"], log: ["log"],
    interpolate: ["interpolate"], "voltage-output": ["voltage-output"],
  };
  const ohmsFields = ["r1", "r2", "r3", "r0", "bias", "divider-top", "divider-bottom", "parallel", "series"];
  const keyOfField = {};
  for (const [key, ids] of Object.entries(fieldsOf)) for (const id of ids) keyOfField[id] = key;

  const modeOfKey = { t: "points", r: "points", s: "coefficients", sensor: "preset", points: "table", beta: "beta" };

  // One command line and the fields that edit it: the coolant's (ids as
  // written in the page) or the air's (the same with "air-").
  function channel(prefix, title, tableNames) {
    return {
      prefix, title, tableNames, items: [], tableBytes: new Uint8Array(), fieldErrors: {},
      el: (id) => $(prefix + id),
    };
  }
  const coolant = channel("", "Coolant", ["thermfactor.inc"]);
  const air = channel("air-", "Air", ["airdenfactor.inc"]);
  const airOwn = () => $("air-own").checked;

  const unitField = (mode) => (mode === "table" ? "table-unit" : "unit");

  function modeOf(items) {
    const first = items.find((item) => sensorKeys.includes(item.key));
    return first ? modeOfKey[first.key] : "builtin";
  }

  // The value a field's text stands for in the arguments: ohms as plain
  // ohms, the rest as typed. A refused value goes in as typed, for the core
  // to refuse, and its field says why.
  function fieldValue(ch, id) {
    const input = ch.el(id);
    delete ch.fieldErrors[id];
    if (input.type === "checkbox") return input.checked ? "on" : "";
    const text = id === "label" ? input.value : input.value.trim();
    if (text === "" || !ohmsFields.includes(id)) return text;
    const ohms = plainOhms(text);
    if (ohms.ok) return ohms.text;
    ch.fieldErrors[id] = ohms.text;
    return text;
  }

  // The value of argument `key` as the fields show it; null when absent.
  function valueFromFields(ch, key) {
    if (key === "unit") return ch.el(unitField(ch.el("mode").value)).value || null;
    if (flagKeys.includes(key)) return ch.el(key).checked ? "--" + key : null;
    if (key === "points") return (lastItem(ch.items, "points") || {}).value || "table.csv";
    const parts = fieldsOf[key].map((id) => fieldValue(ch, id));
    while (parts.length && parts[parts.length - 1] === "") parts.pop();
    return parts.length ? parts.join(",") : null;
  }

  // Puts one argument as the fields now show it, in its place.
  function setFromFields(ch, key) {
    const value = valueFromFields(ch, key);
    const item = lastItem(ch.items, key);
    if (value === null) ch.items = ch.items.filter((i) => i !== item);
    else if (item) item.value = value;
    else ch.items.push(newItem(key, value));
  }

  // A change of how the sensor is described: its arguments give way to the
  // new description's, in the same place; nothing else changes.
  function setMode(ch) {
    const mode = ch.el("mode").value;
    const keys = { points: ["t", "r", "unit"], preset: ["sensor"], coefficients: ["s"], table: ["points", "unit"],
      beta: ["beta", "unit"], builtin: [] }[mode];
    const fileName = valueFromFields(ch, "points");
    const at = ch.items.findIndex((item) => sensorKeys.includes(item.key) || item.key === "unit");
    const kept = ch.items.filter((item) => !sensorKeys.includes(item.key) && item.key !== "unit");
    const made = [];
    for (const key of keys) {
      const value = key === "points" ? fileName : valueFromFields(ch, key);
      if (value !== null) made.push(newItem(key, value));
    }
    kept.splice(at < 0 ? 0 : Math.min(at, kept.length), 0, ...made);
    ch.items = kept;
  }

  // The fields as the arguments say: every argument the form can show is
  // shown; the fields of other ways to describe a sensor keep their values.
  function fillForm(ch) {
    const mode = modeOf(ch.items);
    ch.el("mode").value = mode;
    const shownKeys = Object.keys(fieldsOf).filter((key) => !sensorKeys.includes(key) || modeOfKey[key] === mode);
    for (const key of shownKeys) {
      const item = lastItem(ch.items, key);
      const ids = fieldsOf[key];
      if (flagKeys.includes(key)) {
        ch.el(key).checked = Boolean(item);
        continue;
      }
      if (key === "sensor") {
        showPreset(ch, item ? item.value : "");
        continue;
      }
      const parts = item ? item.value.split(",") : [];
      ids.forEach((id, k) => {
        ch.el(id).value = k === ids.length - 1 ? parts.slice(k).join(",") : parts[k] || "";
        if (key === "l") ch.el(id).value = item ? item.value : "";
        delete ch.fieldErrors[id];
      });
    }
    const unit = lastItem(ch.items, "unit");
    if (["points", "table", "beta"].includes(mode)) ch.el(unitField(mode)).value = unit ? unit.value : "";
    showMode(ch);
  }

  function showMode(ch) {
    for (const group of ch.el("mode").closest("fieldset").querySelectorAll("[data-mode]"))
      group.hidden = !group.dataset.mode.split(" ").includes(ch.el("mode").value);
    showApplicable(ch);
  }

  // ---- Sensors by name ----------------------------------------------------

  const presetAbout = {};

  // A sensor's points and source, from --sensor list=ID when it is first shown.
  function aboutPreset(id) {
    if (!id || !presetNames.has(id)) return "";
    if (!(id in presetAbout)) {
      const lines = run(["--sensor", "list=" + id]).console.split("\n").filter(Boolean);
      presetAbout[id] = lines.slice(1).join("; ");
    }
    return presetAbout[id];
  }
  const presetNames = new Set();
  const presetWhole = {};  // id: what the sensor is, in full

  // How many points a sensor by name has: a table of more than three can be
  // followed row by row; three are solved exactly, so there is nothing to follow.
  function presetPoints(id) {
    const points = aboutPreset(id).split("; ")[0];
    return (points.match(/ -?[\d.]+:[\d.]+/g) || []).length;
  }

  // The options that cannot apply to the sensor as described are not offered
  // (unless the arguments already hold them): following rows needs more than
  // three of them, a sender's volts need a table.
  function showApplicable(ch) {
    const mode = ch.el("mode").value;
    const many = mode === "table" || (mode === "preset" && presetPoints(ch.el("preset").value) > 3);
    for (const [id, offered] of [["interpolate", many], ["voltage-output", mode === "table"]])
      ch.el(id).closest("label").hidden = !offered && !ch.el(id).checked;
  }

  function showPreset(ch, id) {
    const select = ch.el("preset");
    if (id && ![...select.options].some((o) => o.value === id)) {
      // A name the command line will refuse is still shown as given.
      const option = document.createElement("option");
      option.value = id;
      option.textContent = id + " (no sensor thermtab knows)";
      select.appendChild(option);
    }
    if (id) select.value = id;
    ch.el("preset-name").textContent = presetWhole[select.value] || "";
    ch.el("preset-about").textContent = aboutPreset(select.value);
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

  // The rows of --tolerance: "count temperature lowest highest step"; a side
  // with no bound says "open".
  function bandRows(reportText) {
    const rows = {};
    for (const line of reportText.split("\n")) {
      const m = /^(\d+) (\S+) (\S+) (\S+) (\S+)$/.exec(line);
      if (m) rows[+m[1]] = { temperature: +m[2], lowest: m[3], highest: m[4] };
    }
    return rows;
  }

  // A function that adds an SVG element (its attributes, its text) to `svg`.
  function adder(svg) {
    return (name, attributes, content) => {
      const e = document.createElementNS("http://www.w3.org/2000/svg", name);
      for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
      if (content) e.textContent = content;
      svg.appendChild(e);
      return e;
    };
  }

  // How far each count may be off, on an axis of its own: the band's two
  // sides less the count's own temperature, against that temperature, over
  // -40..250 °F where an engine reads (on the curve's axis a band of a few
  // degrees would be under a pixel).
  function drawBand(band) {
    const svg = $("band-plot");
    svg.innerHTML = "";
    const rows = band ? Object.values(band).filter((r) => r.temperature >= -40 && r.temperature <= 250 &&
      isFinite(+r.lowest) && isFinite(+r.highest)).sort((a, b) => a.temperature - b.temperature) : [];
    svg.toggleAttribute("hidden", rows.length === 0);  // an SVG element has no hidden property
    if (rows.length === 0) return;
    const width = Math.max(Math.floor(svg.getBoundingClientRect().width) - 2, 240);
    const height = Math.round(Math.max(width / 2.5, 200));
    const left = 44, right = 10, top = 10, bottom = 40;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    let most = 1;
    for (const r of rows) most = Math.max(most, r.temperature - +r.lowest, +r.highest - r.temperature);
    const limit = Math.ceil(most);
    const x = (t) => left + ((width - left - right) * (t + 40)) / 290;
    const y = (d) => top + ((height - top - bottom) * (limit - d)) / (2 * limit);
    const add = adder(svg);
    const step = limit > 20 ? 10 : limit > 8 ? 4 : limit > 4 ? 2 : 1;
    for (let d = -Math.floor(limit / step) * step; d <= limit; d += step) {
      add("line", { x1: left, x2: width - right, y1: y(d), y2: y(d), class: "grid" });
      add("text", { x: left - 5, y: y(d) + 4, class: "tick y", "text-anchor": "end" }, (d > 0 ? "+" : "") + d);
    }
    for (let t = -40; t <= 250; t += width < 400 ? 100 : 50)
      add("text", { x: x(t), y: height - 22, class: "tick", "text-anchor": "middle" }, String(t));
    add("text", { x: (left + width - right) / 2, y: height - 5, class: "axis", "text-anchor": "middle" },
      width < 480 ? "own temperature (°F); truth above and below" : "the count's own temperature (°F); how far the true one may lie above and below it");
    const edge = rows.map((r) => x(r.temperature) + "," + y(+r.highest - r.temperature))
      .concat(rows.slice().reverse().map((r) => x(r.temperature) + "," + y(+r.lowest - r.temperature)));
    add("polygon", { points: edge.join(" "), class: "band" });
    add("line", { x1: left, x2: width - right, y1: y(0), y2: y(0), class: "own" });
  }

  let lastPlot = null;
  let cursor = 128;

  // The temperature of each sensor shown and the coolant byte as flashed, by
  // count, drawn at the size the page gives it so its text is never smaller
  // than the page's.
  function plot(series, coolantBytes, band) {
    lastPlot = { series, coolantBytes, band };
    drawBand(band);
    const svg = $("plot");
    const shown = series.filter((s) => s.rows.length);
    svg.innerHTML = "";
    svg.toggleAttribute("hidden", shown.length === 0);
    $("key").hidden = shown.length === 0;
    $("plot-note").hidden = shown.length !== 0;
    $("plot-note").textContent = "No plot: these inputs give no table.";
    if (shown.length === 0) {
      $("hover").textContent = "";
      return;
    }
    // One unit of the drawing is one CSS pixel at the width the page gives it.
    const width = Math.max(Math.floor(svg.getBoundingClientRect().width) - 2, 240);
    const height = Math.round(Math.max(width / 2, 220));
    const left = 44, right = 10, top = 10, bottom = 40;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    const values = [];
    for (const s of shown) for (const r of s.rows) if (isFinite(+r.temperature)) values.push(+r.temperature);
    for (let i = 1; i < coolantBytes.length - 1; i++) values.push(coolantBytes[i] - 40);
    const low = Math.max(Math.min(...values), -100), high = Math.min(Math.max(...values), 400);
    const x = (count) => left + ((width - left - right) * count) / 255;
    const y = (t) => top + ((height - top - bottom) * (high - Math.min(Math.max(t, low), high))) / (high - low || 1);
    const add = adder(svg);
    const step = (high - low) / 50 > 6 ? 100 : 50;
    for (let t = Math.ceil(low / step) * step; t <= high; t += step) {
      add("line", { x1: left, x2: width - right, y1: y(t), y2: y(t), class: "grid" });
      add("text", { x: left - 5, y: y(t) + 4, class: "tick", "text-anchor": "end" }, String(t));
    }
    const countStep = width < 400 ? 100 : 50;
    for (let c = 0; c <= 255; c += countStep) add("text", { x: x(c), y: height - 22, class: "tick", "text-anchor": "middle" }, String(c));
    add("text", { x: (left + width - right) / 2, y: height - 5, class: "axis", "text-anchor": "middle" }, "ADC count");
    const flashed = coolantBytes.map((b, i) => (i > 0 && i < 255 ? x(i) + "," + y(b - 40) : null)).filter(Boolean);
    if (flashed.length) add("polyline", { points: flashed.join(" "), class: "flashed" });
    for (const s of shown) {
      const points = s.rows.filter((r) => isFinite(+r.temperature));
      add("polyline", { points: points.map((r) => x(r.count) + "," + y(+r.temperature)).join(" "), class: s.cls });
    }
    const line = add("line", { y1: top, y2: height - bottom, class: "cursor", visibility: "hidden" });
    const markers = shown.map(() => add("circle", { r: 4, class: "marker", visibility: "hidden" }));
    const key = $("key");
    key.innerHTML = "";
    const keyEntry = (color, text) => {
      const swatch = document.createElement("span");
      swatch.style.background = color;
      key.append(swatch, text + " ");
    };
    for (const s of shown) keyEntry(s.color, s.label);
    if (flashed.length) keyEntry("#d7bde2", "coolant byte as flashed (°F, held to −40..215)");

    // The read-out: by pointer (mouse, pen or a finger) and by keyboard.
    const readOut = (count) => {
      cursor = Math.min(Math.max(count, 0), 255);
      line.setAttribute("x1", x(cursor));
      line.setAttribute("x2", x(cursor));
      line.setAttribute("visibility", "visible");
      const parts = [];
      shown.forEach((s, k) => {
        const row = s.rows.find((r) => r.count === cursor);
        if (!row) return;
        const finite = isFinite(+row.temperature);
        markers[k].setAttribute("cx", x(cursor));
        markers[k].setAttribute("cy", finite ? y(+row.temperature) : -10);
        markers[k].setAttribute("visibility", finite ? "visible" : "hidden");
        let text = `${s.name}: ${row.resistance} ohm, ${row.temperature} °F`;
        if (s.withBytes && band && band[cursor]) text += ` (${band[cursor].lowest} to ${band[cursor].highest} °F)`;
        if (s.withBytes && coolantBytes.length) text += `, coolant byte ${coolantBytes[cursor]}`;
        parts.push(text + `, density ${row.density} %`);
      });
      const text = `count ${cursor}: ` + parts.join("; ");
      $("hover").textContent = text;
      svg.setAttribute("aria-valuenow", cursor);
      svg.setAttribute("aria-valuetext", text);
    };
    const fromPointer = (event) => {
      const box = svg.getBoundingClientRect();
      readOut(Math.round(((event.clientX - box.left) * (width / box.width) - left) * (255 / (width - left - right))));
    };
    svg.onpointermove = fromPointer;
    svg.onpointerdown = fromPointer;
    svg.onkeydown = (event) => {
      const moves = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1, PageUp: 10, PageDown: -10 };
      if (event.key in moves) readOut(cursor + moves[event.key]);
      else if (event.key === "Home") readOut(0);
      else if (event.key === "End") readOut(255);
      else return;
      event.preventDefault();
    };
    svg.onfocus = () => readOut(cursor);
    if ($("hover").textContent !== "") readOut(cursor);
  }

  function download(name, content) {
    const a = $(name === "thermfactor.inc" ? "download-coolant" : "download-air");
    // Nothing of an earlier table stays reachable: no address, no name.
    if (a.href) URL.revokeObjectURL(a.href);
    a.removeAttribute("href");
    a.removeAttribute("download");
    a.hidden = true;
    if (content === undefined) return;
    const windows = $("line-ends").value === "crlf";
    const bytes = utf8.encode(windows ? content.replace(/\n/g, "\r\n") : content);
    a.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    a.download = name;
    a.textContent = "Download " + name + (example ? " (example)" : "");
    a.hidden = false;
  }

  // The page opened on the usage screen's example rather than on a link of
  // its own: said, and on the downloads, until a field is changed.
  let example = false;
  function leaveExample() {
    if (!example) return;
    example = false;
    $("example-note").hidden = true;
  }

  // What a run that wrote no table showed instead.
  function shownInstead(args) {
    for (let i = 0; i < args.length; i++) {
      const a = args[i];
      if (a === "--help" || /^-[h?]/.test(a)) return "the help is shown below; no tables";
      if (a === "--version") return "the version is shown below; no tables";
      if ((a === "--sensor" && args[i + 1] === "list") || a === "--sensor=list")
        return "the list of sensors is shown below; no tables";
      if ((a === "--sensor" && /^list=/.test(args[i + 1] || "")) || a.startsWith("--sensor=list="))
        return "the sensor's points and source are shown below; no tables";
      if (a === "--completions" || a.startsWith("--completions="))
        return "the completion script is shown below; no tables";
    }
    return "nothing was written: the output is shown below; no tables";
  }

  // The messages of a refused run without the usage screen: its one line.
  function refusal(messages) {
    const lines = [];
    for (const line of messages.split("\n")) {
      if (/^usage: /.test(line)) break;
      if (line === "" || /^Try '.*--help' for more\.$/.test(line)) continue;
      lines.push(line);
    }
    return lines.join("\n");
  }

  // The field a refusal names: by the argument it quotes, by the option it
  // names, or the table for a complaint about the table's file.
  function refusedField(ch, message) {
    const quoted = [...message.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    for (const item of ch.items) {
      if (item.key === null || item.key === "unit" || flagKeys.includes(item.key)) continue;
      const options = [item.key.length === 1 ? "-" + item.key : "--" + item.key];
      if (!quoted.includes(item.value) && !options.some((o) => message.includes(o + " ") || message.includes(o + ":")))
        continue;
      if (item.key === "points") return ["table"];
      const ids = fieldsOf[item.key];
      // A list: the parts that are no number, else all of it.
      const bad = ids.filter((id) => ch.el(id).value.trim() !== "" && !plainOhms(ch.el(id).value).ok);
      return bad.length && ids.length > 1 ? bad : ids;
    }
    const file = lastItem(ch.items, "points");
    if (file && message.includes(file.value + ":")) return ["table"];
    if (/unit/.test(message) && lastItem(ch.items, "unit")) return [unitField(ch.el("mode").value)];
    return [];
  }

  function markFields(ch, refusedIds, message) {
    for (const input of ch.el("mode").closest(".fieldsets").querySelectorAll("input, select, textarea")) {
      const id = input.id.slice(ch.prefix.length);
      const why = ch.fieldErrors[id] || (refusedIds.includes(id) ? message : null);
      const label = input.closest("label");
      let note = label && label.querySelector(".field-error");
      if (!why) {
        input.removeAttribute("aria-invalid");
        if (note) note.remove();
        continue;
      }
      input.setAttribute("aria-invalid", "true");
      if (!note) {
        note = document.createElement("span");
        note.className = "field-error";
        label.appendChild(note);
      }
      note.textContent = why;
    }
  }

  const warningPrefix = "thermtab: warning: ";
  let acceptedWarnings = null;  // the warnings the user confirmed, as one text
  let standingWarnings = "";  // the warnings shown now

  // The files a channel's command line reads: its table, under the name --points gives.
  function filesOf(ch) {
    const files = {};
    for (const item of ch.items) if (item.key === "points") files[item.value] = ch.tableBytes;
    return files;
  }

  // What in the air sensor's own line is not the air sensor: an option that
  // writes or reads a file (the page adds -i itself) or asks for another
  // action than its table; null when there is none. Values are read as the
  // command line reads them (-l -c: -c is a label).
  function airLineRefusal(args) {
    const files = { c: "writes thermfactor.inc", i: "writes a table", read: "reads a file", check: "reads the tables" };
    const actions = ["h", "?", "help", "version", "tolerance", "suggest-bias", "page", "open-page", "completions"];
    for (let i = 0; i < args.length; i++) {
      const a = args[i];
      let name = null;
      if (/^--[^=]+/.test(a)) {
        name = a.slice(2).split("=")[0];
        if (!a.includes("=") && longWithValue.includes(name)) i++;
        const listed = (v) => v === "list" || (typeof v === "string" && v.startsWith("list="));
        if (name === "sensor" && (listed(a.slice("--sensor=".length)) || (!a.includes("=") && listed(args[i]))))
          name = "sensor list";
      } else if (/^-./.test(a)) {
        name = a[1];
        if (a.length === 2 && shortWithValue.includes(name)) i++;
      }
      if (name === null) continue;
      const shown = (name.length === 1 ? "-" : "--") + name;
      if (name in files)
        return `the air sensor's line asks for ${shown}, which ${files[name]}: the page writes the air table ` +
          "itself (-i) and the coolant table from the coolant's line; remove it";
      if (actions.includes(name) || name === "sensor list")
        return `the air sensor's line asks for ${shown}, another action than the air table: give it on the ` +
          "coolant's line; remove it here";
    }
    return null;
  }

  // Runs each command line and shows what comes back: one for both tables,
  // or the coolant's and the air's when the air sensor has its own.
  function update() {
    const started = performance.now();
    const own = airOwn();
    const jobs = own
      ? [{ ch: coolant, flags: ["-c"], names: ["thermfactor.inc"] }, { ch: air, flags: ["-i"], names: ["airdenfactor.inc"] }]
      : [{ ch: coolant, flags: ["-c", "-i"], names: ["thermfactor.inc", "airdenfactor.inc"] }];
    const warnings = [];
    for (const job of jobs) {
      const files = filesOf(job.ch);
      job.args = tokensOf(job.ch.items);
      const refused = job.ch === air ? airLineRefusal(job.args) : null;
      job.refused = refused;
      if (refused) {
        // Refused as the command line refuses: status 2, nothing run, no table.
        job.tables = { status: 2, messages: "thermtab: " + refused + "\n", files: {}, console: "" };
        job.shown = job.tables;
      } else {
        job.tables = run(job.args.concat(job.flags), files);
        job.shown = run(job.args, files);
      }
      job.ok = job.tables.status === 0 && job.names.every((n) => n in job.tables.files);
      job.prefix = own ? job.ch.title + ": " : "";
      if (job.ok)
        for (const line of job.tables.messages.split("\n"))
          if (line.startsWith(warningPrefix)) warnings.push(job.prefix + line.slice(warningPrefix.length));
    }
    if (!own) markFields(air, [], "");

    // A refused line is shown as what it is, never as a command to copy and run.
    $("command").textContent = jobs.map((job) => job.refused ? "# not run: " + job.refused
      : ["thermtab"].concat(job.args, job.flags).map(quoteArg).join(" ")).join("\n");
    const statuses = [], messages = [];
    for (const job of jobs) {
      const status = job.tables.status;
      let word, text = job.tables.messages;
      if (job.ok) word = job.tables.messages.includes(warningPrefix) ? "tables ready, with a warning: confirm it below to download them" : "tables ready";
      else if (status === 0) word = shownInstead(job.args);
      else {
        text = refusal(text);
        word = status === 3 ? "exit status 3: --strict found the table doubtful; no tables" : `exit status ${status}: no tables`;
      }
      const refused = status !== 0 ? refusedField(job.ch, text) : [];
      markFields(job.ch, refused, text.split("\n").find((l) => l.startsWith("ERROR: ") || l.startsWith("thermtab: ")) || text);
      statuses.push(job.prefix + word);
      const block = (text || (job.ok ? "(no warnings)" : "")).replace(/\n$/, "");
      messages.push(own ? `${job.ch.title} (thermtab ${job.args.concat(job.flags).map(quoteArg).join(" ")}):\n${block}` : block);
    }
    $("status").textContent = statuses.join("; ");
    $("messages").textContent = messages.join("\n\n");

    // A warning stands between the tables and their download until it is confirmed.
    // A confirmation holds for these warnings about these command lines only.
    standingWarnings = warnings.length ? $("command").textContent + "\n" + warnings.join("\n") : "";
    if (standingWarnings !== acceptedWarnings) $("accept-warnings").checked = false;
    $("confirm").hidden = warnings.length === 0;
    $("confirm-text").textContent = warnings.length === 0 ? "" :
      "Offer the tables although thermtab warns: " + warnings.map((w) => "“" + w.split(/[;.] /)[0] + "”").join(", ");
    const offered = warnings.length === 0 || $("accept-warnings").checked;
    for (const job of jobs)
      for (const name of job.names) download(name, job.ok && offered ? job.tables.files[name] : undefined);

    const series = [];
    const coolantJob = jobs[0];
    const rowsOf = (job) => (job.ok ? consoleRows(job.shown.console) : []);
    series.push({ name: own ? "coolant" : "sensor", label: own ? "coolant sensor's temperature (°F)" : "temperature (°F)",
      rows: rowsOf(coolantJob), cls: "temperature", color: "#c0392b", withBytes: true });
    if (own) series.push({ name: "air", label: "air sensor's temperature (°F)", rows: rowsOf(jobs[1]),
      cls: "air-temperature", color: "#1f6feb", withBytes: false });
    plot(series, coolantJob.ok ? tableBytes(coolantJob.tables.files["thermfactor.inc"]) : [], bandOf(coolantJob));
    $("console").textContent = coolantJob.tables.status === 0 ? coolantJob.shown.console : "";
    $("air-console").hidden = !own;
    $("air-console").textContent = own && jobs[1].tables.status === 0 ? jobs[1].shown.console : "";

    const tableParam = (ch) => (lastItem(ch.items, "points") ? "&" + ch.prefix + "table=" + percentBytes(ch.tableBytes) : "");
    let hash = "#args=" + encodeURIComponent(coolant.el("args").value) + tableParam(coolant);
    if (own) hash += "&air=" + encodeURIComponent(air.el("args").value) + tableParam(air);
    history.replaceState(null, "", hash);
    window.thermtab.lastUpdateMs = performance.now() - started;
  }

  // The band of the coolant command line's counts, when it is asked for:
  // the same run with --tolerance; what refuses it is said beside the fields.
  function bandOf(job) {
    $("band-status").textContent = "";
    if (!$("band-on").checked || !job.ok) return null;
    const tolerance = ["tol-r25", "tol-b", "tol-bias"].map((id) => $(id).value.trim() || "0").join(",");
    const out = run(job.args.concat(["--tolerance", tolerance]), filesOf(job.ch));
    if (out.status !== 0) {
      $("band-status").textContent = refusal(out.messages);
      return null;
    }
    // The report's summary as it says it: the tolerances, the band near
    // 32..212 °F, the resolution and any open side; not the rows' heading.
    const lines = out.console.split("\n");
    const summary = lines.slice(1, lines.findIndex((l) => l.startsWith("# count temperature")))
      .filter((l) => l.startsWith("# "));
    $("band-status").textContent = summary.map((l) => l.slice(2)).join("\n");
    return bandRows(out.console);
  }

  // The best standard bias resistors for a range, from the coolant command line.
  // The report's lines become a table under its own headings (the "#" line
  // that names the columns); a choice fills the bias field.
  function suggestBias() {
    const range = $("bias-low").value.trim() + "," + $("bias-high").value.trim();
    const out = run(tokensOf(coolant.items).concat(["--suggest-bias", range]), filesOf(coolant));
    const table = $("suggestion-table");
    table.innerHTML = "";
    $("suggestion").hidden = false;
    if (out.status !== 0) {
      $("suggestion-notes").textContent = refusal(out.messages);
      return;
    }
    const lines = out.console.replace(/\n$/, "").split("\n");
    const headingAt = lines.findIndex((l) => /^# bias \(ohm\), /.test(l));
    $("suggestion-notes").textContent = lines.slice(0, headingAt).map((l) => l.replace(/^# /, "")).join("\n");
    const cell = (row, tag, text) => {
      const c = document.createElement(tag);
      c.textContent = text;
      row.append(c);
      return c;
    };
    const head = table.createTHead().insertRow();
    for (const heading of lines[headingAt].slice(2).split(/, (?=[a-z])/)) cell(head, "th", heading).scope = "col";
    cell(head, "th", "").scope = "col";
    const body = table.createTBody();
    let current = false;
    for (const line of lines.slice(headingAt + 1)) {
      if (line.startsWith("# the current bias")) {
        current = true;
        continue;
      }
      const row = body.insertRow();
      for (const field of line.split(" ")) cell(row, "td", field);
      const ohms = line.split(" ")[0];
      const choose = document.createElement("button");
      choose.type = "button";
      choose.textContent = current ? "current" : "use";  // the row's first cell names the ohms
      choose.setAttribute("aria-label", current ? "the current bias" : "use " + ohms + " ohm");
      choose.disabled = current;
      choose.addEventListener("click", () => {
        const field = coolant.el("bias");
        field.value = ohms;
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      row.insertCell().append(choose);
    }
  }

  // Which sensor and which circuit explain the table's rows: the command
  // line's --identify on the coolant line, its report as it prints it.
  function identify() {
    const next = $("identify-next");
    next.replaceChildren();
    $("identify-report").hidden = false;
    if (!lastItem(coolant.items, "points") || coolant.tableBytes.length === 0) {
      // Nothing to judge yet: say what to give, in the page's words.
      $("identify-report").textContent = "Paste your rows into the table field above (or open the file), one row a " +
        "line: a temperature and the ohms, volts or ADC counts read there, with a header naming the units, such as " +
        "T(°C),U(V). Then ask again: this names the sensor and the pull-up that explain them.";
      return;
    }
    const out = run(tokensOf(coolant.items).concat(["--identify"]), filesOf(coolant));
    $("identify-report").textContent = out.status === 0 ? out.console.replace(/\n$/, "") : refusal(out.messages);
    if (out.status !== 0) return;
    // The next step, from the report's own rows: the pull-up the named
    // sensor implies, and the preset that explains the rows best.
    const lines = out.console.split("\n");
    const after = (heading) => {
      const at = lines.findIndex((line) => line.startsWith(heading));
      return at >= 0 && lines[at + 1] && !lines[at + 1].startsWith("#") ? lines[at + 1].split(" ") : null;
    };
    const step = (label, act) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.addEventListener("click", () => {
        act();
        next.replaceChildren();
        $("status").scrollIntoView({ block: "nearest" });
      });
      next.append(b);
    };
    const pullUp = after("# pull_up_ohm lowest_ohm highest_ohm");
    if (pullUp) step("use this pull-up, " + pullUp[0] + " ohm", () => {
      const field = coolant.el("bias");
      field.value = pullUp[0];
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const best = after("# sensor largest_difference_F");
    if (best && presetNames.has(best[0]) && !lastItem(coolant.items, "sensor")) step("use this preset, " + best[0], () => {
      const mode = coolant.el("mode");
      mode.value = "preset";
      mode.dispatchEvent(new Event("input", { bubbles: true }));
      const preset = coolant.el("preset");
      preset.value = best[0];
      preset.dispatchEvent(new Event("input", { bubbles: true }));
    });
  }

  // A table's bytes in the address as they are: UTF-8 text reads as
  // encodeURIComponent writes it, other bytes as %XX.
  function percentBytes(bytes) {
    let out = "";
    for (const b of bytes) {
      const c = String.fromCharCode(b);
      out += /[A-Za-z0-9\-_.!~*'()]/.test(c) ? c : "%" + b.toString(16).toUpperCase().padStart(2, "0");
    }
    return out;
  }

  function bytesOfPercent(text) {
    const out = [];
    for (let i = 0; i < text.length; i++) {
      if (text[i] === "%" && /^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) {
        out.push(parseInt(text.slice(i + 1, i + 3), 16));
        i += 2;
      } else {
        out.push(...utf8.encode(text[i] === "+" ? " " : text[i]));
      }
    }
    return new Uint8Array(out);
  }

  // The address's parameters, each as bytes.
  function hashParams() {
    const params = {};
    for (const part of location.hash.slice(1).split("&")) {
      const equals = part.indexOf("=");
      if (equals > 0) params[part.slice(0, equals)] = bytesOfPercent(part.slice(equals + 1));
    }
    return params;
  }

  // The arguments field as the items are, after a field changed.
  function rewrite(ch) {
    ch.el("args").value = tokensOf(ch.items).map(quoteArg).join(" ");
  }

  function fromArgs(ch) {
    ch.items = parseItems(splitArgs(ch.el("args").value));
    fillForm(ch);
  }

  function setTable(ch, bytes) {
    ch.tableBytes = bytes;
    ch.el("table").value = text.decode(bytes);
  }

  function wire(ch) {
    for (const input of ch.el("mode").closest(".fieldsets").querySelectorAll("input, select, textarea")) {
      const id = input.id.slice(ch.prefix.length);
      if (id === "args" || id === "table" || id === "table-file" || id === "table-column") continue;
      input.addEventListener("input", () => {
        if (id === "mode") setMode(ch);
        else if (id === "unit" || id === "table-unit") setFromFields(ch, "unit");
        else setFromFields(ch, keyOfField[id]);
        if (id === "preset") showPreset(ch, "");
        showMode(ch);
        rewrite(ch);
        update();
      });
    }
    ch.el("args").addEventListener("input", () => {
      fromArgs(ch);
      update();
    });
    ch.el("table").addEventListener("input", () => {
      ch.tableBytes = utf8.encode(ch.el("table").value);
      update();
    });
    ch.el("table-file").addEventListener("change", () => takeTable(ch, ch.el("table-file").files[0]));
    ch.el("table-column").addEventListener("input", () => {
      nameSecondColumn(ch, ch.el("table-column").value);
      update();
    });
  }

  // What the table's second column holds is its header's to say: the choice
  // is written there, in the text the core reads and the user sees. A first
  // line none of whose fields begins like a number is the header.
  function nameSecondColumn(ch, name) {
    if (!name) return;
    const lines = ch.el("table").value.split("\n");
    const at = lines.findIndex((l) => l.trim() !== "" && !l.trim().startsWith("#"));
    const fields = at < 0 ? [] : lines[at].trim().split(/[\s,]+/);
    const header = at >= 0 && !fields.some((f) => /^[-+]?\.?\d/.test(f));
    if (header) {
      const first = lines[at].trim().match(/^[^\s,]+/)[0];
      lines[at] = first + "," + name;
    } else {
      lines.splice(at < 0 ? 0 : at, 0, "T," + name);
    }
    ch.el("table").value = lines.join("\n");
    ch.tableBytes = utf8.encode(ch.el("table").value);
  }

  // A maker's table chosen as a file or dropped on the page: the core gets
  // the file's bytes as they are, as the command line would.
  function takeTable(ch, file) {
    if (!file) return;
    file.arrayBuffer().then((buffer) => {
      setTable(ch, new Uint8Array(buffer));
      if (ch.el("mode").value !== "table") {
        ch.el("mode").value = "table";
        setMode(ch);
        showMode(ch);
        rewrite(ch);
      }
      update();
    });
  }

  function copyCommand() {
    const command = $("command").textContent;
    const done = () => { $("copied").textContent = "copied"; };
    const fallback = () => {
      const area = document.createElement("textarea");
      area.value = command;
      document.body.appendChild(area);
      area.select();
      const ok = document.execCommand("copy");
      area.remove();
      $("copied").textContent = ok ? "copied" : "select the command and copy it";
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(command).then(done, fallback);
    else fallback();
  }

  function start() {
    // The grammar and the hints of the long options, from the core's table.
    const table = window.thermtab.options();
    longWithValue = table.filter((o) => o.value !== "").map((o) => o.name);
    for (const o of table)
      for (const id of fieldsOf[o.name] || []) {
        const field = $(id);
        if (field) (field.closest("label") || field).title = `--${o.name}${o.value ? " " + o.value : ""}: ${o.help}`;
      }
        const presets = run(["--sensor", "list"]).console.split("\n").filter(Boolean);
    for (const line of presets) {
      const id = line.slice(0, line.indexOf(" "));
      const option = document.createElement("option");
      option.value = id;
      // The select holds the id and the maker, whole on any screen; the
      // sensor in full is written under it.
      const whole = line.slice(id.length).trim();
      option.textContent = id + " \u2014 " + whole.split(" ")[0];
      presetWhole[id] = whole;
      $("preset").appendChild(option);
      presetNames.add(id);
    }
    // The air sensor's fields: the coolant's, each id with "air-" before it.
    const airFields = document.querySelector("#coolant-channel .fieldsets").cloneNode(true);
    for (const e of airFields.querySelectorAll("[id]")) e.id = "air-" + e.id;
    airFields.querySelector("#air-args").closest("label").firstChild.textContent =
      "Arguments of the air table's command line (edit freely: the form follows them) ";
    $("air-fields").appendChild(airFields);

    const params = hashParams();
    example = !params.args && !params.table && !params.air;
    $("example-note").hidden = !example;
    $("form").addEventListener("input", leaveExample, true);
    $("form").addEventListener("change", leaveExample, true);
    if (params.table) setTable(coolant, params.table);
    if (params.args) {
      coolant.el("args").value = text.decode(params.args);
      fromArgs(coolant);
    } else {
      showPreset(coolant, "");
      setMode(coolant);
      rewrite(coolant);
      showMode(coolant);
    }
    if (params.air) {
      $("air-own").checked = true;
      air.el("args").value = text.decode(params.air);
      if (params["air-table"]) setTable(air, params["air-table"]);
    } else {
      air.el("args").value = coolant.el("args").value;
      setTable(air, coolant.tableBytes);
    }
    fromArgs(air);
    $("air-fields").hidden = !airOwn();
    wire(coolant);
    wire(air);
    $("air-own").addEventListener("input", () => {
      if (airOwn()) {
        // The air sensor starts as the coolant's.
        air.el("args").value = coolant.el("args").value;
        setTable(air, coolant.tableBytes);
        fromArgs(air);
      }
      $("air-fields").hidden = !airOwn();
      update();
    });
    $("line-ends").addEventListener("change", update);
    $("accept-warnings").addEventListener("input", () => {
      acceptedWarnings = $("accept-warnings").checked ? standingWarnings : null;
      update();
    });
    $("copy-command").addEventListener("click", copyCommand);
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      const target = airOwn() && event.target.closest && event.target.closest("#air-channel") ? air : coolant;
      takeTable(target, event.dataTransfer.files[0]);
    });
    window.addEventListener("resize", () => lastPlot && plot(lastPlot.series, lastPlot.coolantBytes, lastPlot.band));
    for (const id of ["band-on", "tol-r25", "tol-b", "tol-bias"]) $(id).addEventListener("input", update);
    $("suggest").addEventListener("click", suggestBias);
    $("identify").addEventListener("click", identify);
    performance.mark("thermtab: form set");
    update();
    window.thermtab.readyMs = performance.now();
    document.body.dataset.ready = "true";
  }

  ready.then(start);
})();
