// bench/web_bench.mjs
// Figures of the page, in the system's Chromium: the time from the start of
// the page's load to the moment its converter is ready (served from
// 127.0.0.1 and opened from file://), and for each song given, the time the
// page takes to convert it from GS to XG (gs2xg.cfg) against the native
// program and the wasm core alone under Node. Medians of the rounds. It only
// prints and never fails on its figures.
//   node bench/web_bench.mjs --page build-web --native build/tonewarp --cfg cfg --songs A.mid,B.mid
//        [--core build-web/core/tonewarp_core.js] [--chromium PATH] [--rounds N]
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { convertSong } from "../web/core_calls.js";

const webRequire = createRequire(new URL("../web/package.json", import.meta.url));
const { chromium } = webRequire("playwright-core");

const options = { rounds: "5" };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const pageDir = resolve(options.page);
const rounds = Number(options.rounds);
const songs = (options.songs ?? "").split(",").filter(Boolean).map((p) => resolve(p));
const settingsPath = join(options.cfg, "gs2xg.cfg");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;

const server = createServer((request, response) => {
  try {
    response.writeHead(200, { "content-type": "text/html" }).end(readFileSync(join(pageDir, "index.html")));
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const address = `http://127.0.0.1:${server.address().port}/index.html?lang=en`;
const executablePath = options.chromium ?? (spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim() || "/usr/bin/chromium");
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

async function freshPage(url) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready=true]", { timeout: 60000 });
  return { context, page, readyMs: Number(await page.getAttribute("body", "data-ready-ms")) };
}

const size = statSync(join(pageDir, "index.html")).size;
console.log(`TONEWARP page benchmark (${executablePath}, page ${(size / 1024).toFixed(0)} KiB, medians of ${rounds} rounds)`);
for (const [what, url] of [["from 127.0.0.1", address], ["from file://", `${pathToFileURL(join(pageDir, "index.html")).href}?lang=en`]]) {
  const times = [];
  for (let r = 0; r < rounds; ++r) {
    const { context, readyMs } = await freshPage(url);
    times.push(readyMs);
    await context.close();
  }
  console.log(`  load to ready, ${what}: ${ms(median(times))}`);
}

const core = options.core ? await createRequire(import.meta.url)(resolve(options.core))() : null;
for (const song of songs) {
  const mb = statSync(song).size / 1e6;
  console.log(`\n${song} (${mb.toFixed(1)} MB), GS to XG with gs2xg.cfg`);
  const native = [];
  for (let r = 0; r < rounds; ++r) {
    const start = process.hrtime.bigint();
    spawnSync(options.native, ["-q", "-o", "/tmp/tonewarp-web-bench.mid", song, settingsPath]);
    native.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  console.log(`  native program:            ${ms(median(native))}  ${(mb / (median(native) / 1000)).toFixed(0)} MB/s`);
  if (core !== null) {
    const bytes = readFileSync(song);
    const settings = readFileSync(settingsPath);
    const wasm = [];
    for (let r = 0; r < rounds; ++r) {
      const start = process.hrtime.bigint();
      convertSong(core, bytes, "song.mid", settings, "gs2xg.cfg");
      wasm.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    console.log(`  wasm core under Node:      ${ms(median(wasm))}  ${(mb / (median(wasm) / 1000)).toFixed(0)} MB/s`);
  }
  const read = [];
  const total = [];
  const convert = [];
  const rolls = [];
  for (let r = 0; r < rounds; ++r) {
    const { context, page } = await freshPage(address);
    let start = Date.now();
    await page.setInputFiles("#files-input", song);
    await page.waitForFunction(() => !document.querySelector("#convert").disabled, null, { timeout: 120000 });
    read.push(Date.now() - start);
    await page.check("#destination-XG");
    await page.selectOption("li.song select.source", "GS");
    start = Date.now();
    await page.click("#convert");
    await page.waitForFunction(() => document.querySelector("li.song")?.dataset.convertMs !== undefined &&
                                     !document.querySelector("#convert").disabled, null, { timeout: 300000 });
    total.push(Date.now() - start);
    convert.push(Number(await page.getAttribute("li.song", "data-convert-ms")));
    rolls.push(Number(await page.getAttribute("li.song", "data-rolls-ms")));
    await context.close();
  }
  console.log(`  page, reading the dropped song (identify): ${ms(median(read))}`);
  console.log(`  page, click to converted and shown:        ${ms(median(total))}`);
  console.log(`    of it, the conversion in the worker:     ${ms(median(convert))}  ${(mb / (median(convert) / 1000)).toFixed(0)} MB/s`);
  console.log(`    of it, the two piano rolls:              ${ms(median(rolls))}`);
}
await browser.close();
server.close();
