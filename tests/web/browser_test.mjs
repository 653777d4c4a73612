// tests/web/browser_test.mjs
// The built page in a real browser (the system's Chromium, driven by
// playwright-core), served by this test on 127.0.0.1: four songs made for
// GS, XG, GM and GM2 and one file that is no song are dropped on the page, XG
// is chosen, and the songs are converted. Each downloaded result must be the
// native program's output under the same shipped table, byte for byte (the XG
// song stays as it was), and so must the zip's entries; the page must show
// each song's family, its change report and its piano rolls (a lane per
// channel that has notes, drums marked), and a clear message for the file
// that is no song while the others convert; while it converts, nothing that
// changes a song's table can be used. Then: the page at a phone's width,
// converting to General MIDI level 2; the page in Japanese when the browser
// asks for it; and the page opened from file://, offline.
//   node tests/web/browser_test.mjs --page DIR --core CORE_JS --native PROGRAM --cfg DIR [--chromium PATH] [--shots DIR]
// Prints one "ok - NAME" or "not ok - NAME" line per check; exits 1 when one failed.
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { createRequire } from "node:module";
import { songNotes } from "../../web/core_calls.js";
import { songFor } from "./song_generator.mjs";
import { tinySoundBank } from "./sound_bank.mjs";

// The npm packages are the page's (web/package.json).
const webRequire = createRequire(new URL("../../web/package.json", import.meta.url));
const { unzipSync } = webRequire("fflate");
const { chromium } = webRequire("playwright-core");

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!options.page || !options.core || !options.native || !options.cfg) {
  console.error("usage: node tests/web/browser_test.mjs --page DIR --core CORE_JS --native PROGRAM --cfg DIR [--chromium PATH] [--shots DIR]");
  process.exit(64);
}
// The core under Node, for the notes the piano rolls must show.
const core = await createRequire(import.meta.url)(resolve(options.core))();
const pageDir = resolve(options.page);
const shots = resolve(options.shots ?? pageDir);
const executablePath = options.chromium ?? (spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim() || "/usr/bin/chromium");

let failed = 0;
function check(name, problems) {
  console.log(`${problems.length === 0 ? "ok" : "not ok"} - ${name}`);
  for (const p of problems) console.log(`    ${p}`);
  if (problems.length > 0) ++failed;
}

// The songs: seeds whose songs have drums and several channels.
const work = mkdtempSync(join(tmpdir(), "tonewarp-browser-"));
const fixtures = [
  { name: "gs-song.mid", family: "GS", table: "gs2xg.cfg", bytes: songFor(10, "GS", { plain: true }) },
  { name: "xg-song.mid", family: "XG", table: null, bytes: songFor(28, "XG", { plain: true }) },
  { name: "gm-song.mid", family: "GM", table: "gm2xg.cfg", bytes: songFor(31, "GM", { plain: true }) },
  { name: "gm2-song.mid", family: "GM2", table: "gm2toxg.cfg", bytes: songFor(12, "GM2", { plain: true }) },
];
const notASong = { name: "notes.mid", bytes: new TextEncoder().encode("These are notes about songs, not a song.\n") };
// The native program's output for `f` under `table`.
function nativeOutput(f, table) {
  const input = join(work, f.name);
  writeFileSync(input, f.bytes);
  const output = join(work, `out-${table}-${f.name}`);
  spawnSync(options.native, ["-q", "-o", output, input, join(options.cfg, table)]);
  return readFileSync(output);
}
for (const f of fixtures) {
  f.expected = f.table === null ? Buffer.from(f.bytes) : nativeOutput(f, f.table);
  const notes = songNotes(core, f.bytes, f.family);
  f.channels = new Set([...notes.key].map((k) => (k >> 7) & 15)).size;
}

// The page's folder, served on 127.0.0.1 with every request recorded.
const requests = [];
const server = createServer((request, response) => {
  requests.push(request.url);
  const path = new URL(request.url, "http://x").pathname;
  try {
    const body = readFileSync(join(pageDir, path === "/" ? "index.html" : path));
    response.writeHead(200, { "content-type": path.endsWith(".html") || path === "/" ? "text/html" : "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const address = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});

async function openPage(url, contextOptions = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1100, height: 900 }, ...contextOptions });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector("body[data-ready=true]", { timeout: 20000 });
  return { context, page, errors };
}

// Drops the files on the page as a user's drop does.
async function drop(page, files) {
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.querySelector("#drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, bytes: [...bytes] })));
}

// Chooses the test's sound bank, plays the first song's result until its
// clock moves, and stops it; what went wrong goes into `problems`.
async function listenTo(page, problems) {
  await page.setInputFiles("#bank-input", { name: "tiny.sf2", mimeType: "application/octet-stream",
                                           buffer: Buffer.from(tinySoundBank()) });
  await page.waitForFunction(() => /Sound bank: tiny\.sf2|failed|cannot/.test(document.querySelector("#bank-note").textContent),
                             null, { timeout: 20000 });
  const bankNote = await page.locator("#bank-note").innerText();
  if (!bankNote.startsWith("Sound bank: tiny.sf2")) return problems.push(`after the sound bank: "${bankNote}"`);
  const song = page.locator("li.song", { has: page.locator("h3", { hasText: fixtures[0].name }) }).first();
  await song.locator("button.play.result").click();
  await page.waitForFunction(() => /^0:0[1-9] \//.test(document.querySelector(".play-time:not(:empty)")?.textContent ?? ""),
                             null, { timeout: 10000 }).catch(async () => problems.push(`the song's clock does not move: "${await page.locator(".play-time").allInnerTexts()}" ${await page.locator("#bank-note").innerText()}`));
  const button = await song.locator("button.play.result").innerText();
  if (button !== "■ Stop") problems.push(`the playing song's button says "${button}"`);
  if (!(await page.isVisible("#stop"))) return problems.push(`no Stop button: "${await page.locator("#bank-note").innerText()}"`);
  await page.click("#stop");
  if ((await page.locator(".play-time:not(:empty)").count()) !== 0) problems.push("Stop leaves a song playing");
}

async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

try {
  const { page, errors } = await openPage(`${address}index.html?lang=en`);
  await drop(page, [...fixtures, notASong]);
  await page.waitForFunction(() => !document.querySelector("#convert").disabled, null, { timeout: 20000 });
  await page.check("#destination-XG");

  // The families the page found, the evidence, and the tables they choose.
  const families = [];
  for (const f of fixtures) {
    const item = page.locator("li.song", { has: page.locator("h3", { hasText: f.name }) });
    const shown = await item.locator(".family").innerText();
    if (shown !== `detected: ${f.family}`) families.push(`${f.name}: the page shows "${shown}", the song was made for ${f.family}`);
    const evidence = await item.locator(".evidence li").allInnerTexts();
    const reset = { GS: "GS reset", XG: "XG System On", GM: "GM System On", GM2: "GM2 System On" }[f.family];
    if (!evidence.some((e) => e.startsWith(`${reset} at 0:00.0`))) families.push(`${f.name}: the evidence is ${JSON.stringify(evidence)}`);
    const select = item.locator("select.source");
    const chosen = await select.inputValue();
    if (chosen !== f.family) families.push(`${f.name}: converted as made for "${chosen}"`);
    const table = await item.locator(".table-name").innerText();
    const expected = f.table ?? "already made for XG: left as it is";
    if (table !== expected) families.push(`${f.name}: table shown "${table}", expected "${expected}"`);
  }
  check("each song shows the family found in it, the evidence, and the table chosen for XG", families);

  // General MIDI level 2 is a destination too, with the tables that ship for it.
  await page.check("#destination-GM2");
  const toGm2 = [];
  const gm2Label = await page.locator('label[for="destination-GM2"]').innerText();
  if (gm2Label !== "General MIDI level 2") toGm2.push(`its label is "${gm2Label}"`);
  const gm2Tables = { GS: "gstogm2.cfg", XG: "xgtogm2.cfg", GM: "gmtogm2.cfg", GM2: "already made for GM2: left as it is" };
  for (const f of fixtures) {
    const item = page.locator("li.song", { has: page.locator("h3", { hasText: f.name }) });
    const table = await item.locator(".table-name").innerText();
    if (table !== gm2Tables[f.family]) toGm2.push(`${f.name}: table shown "${table}", expected "${gm2Tables[f.family]}"`);
  }
  check("General MIDI level 2 is a destination, each song with its shipped table", toGm2);
  await page.check("#destination-XG");

  // Convert: from the click on, until the last song is done, nothing that
  // changes a song's table can be used.
  const locked = await page.evaluate(() => {
    document.querySelector("#convert").click();
    const controls = ["#pick-files", "#pick-folder", "#pick-settings", "#clear-songs", "#convert",
                      "#destinations input", "select.source"];
    return controls.flatMap((s) => [...document.querySelectorAll(s)].filter((e) => !e.disabled).map(() => s));
  });
  await page.waitForFunction(() => /converted/.test(document.querySelector("#progress-text").textContent), null,
                             { timeout: 60000 });
  const ended = await page.locator("#progress-text").innerText();
  const unlocked = await page.evaluate(() => [...document.querySelectorAll("select.source")].filter((e) => e.disabled).length);
  check("while the songs convert, nothing that changes a table can be used; then it can again",
        [...(locked.length > 0 ? [`usable while converting: ${[...new Set(locked)].join(", ")}`] : []),
         ...(unlocked > 1 ? [`${unlocked} songs cannot be given another family after the conversion`] : [])]);

  const invalid = [];
  const bad = page.locator("li.song", { has: page.locator("h3", { hasText: notASong.name }) });
  const message = (await bad.locator(".message").allInnerTexts()).join(" ");
  if (!/notes\.mid is not a Standard MIDI File/.test(message)) invalid.push(`its message is "${message}"`);
  if ((await bad.locator("button.download").count()) !== 0) invalid.push("it offers a download");
  if (ended !== "4 converted, 1 not converted.") invalid.push(`the progress line ends "${ended}"`);
  check("the file that is no song gets a clear message while the others convert", invalid);

  const downloads = [];
  for (const f of fixtures) {
    const item = page.locator("li.song", { has: page.locator("h3", { hasText: f.name }) });
    if ((await item.locator("button.download").count()) !== 1) {
      downloads.push(`${f.name}: no download offered`);
      continue;
    }
    const got = await downloadOf(page, () => item.locator("button.download").click());
    if (got.name !== f.name) downloads.push(`${f.name}: downloaded as ${got.name}`);
    if (Buffer.compare(got.bytes, f.expected) !== 0) {
      downloads.push(`${f.name}: ${got.bytes.length} bytes differ from the native program's ${f.expected.length}`);
    }
  }
  check("each download is byte-identical to the native program's output under the same table", downloads);

  const zipped = [];
  const zip = await downloadOf(page, () => page.click("#download-all"));
  const entries = unzipSync(new Uint8Array(zip.bytes));
  if (zip.name !== "tonewarp-xg.zip") zipped.push(`the zip is named ${zip.name}`);
  const names = Object.keys(entries).sort();
  if (names.join(",") !== fixtures.map((f) => f.name).sort().join(",")) zipped.push(`the zip holds ${names.join(", ")}`);
  for (const f of fixtures) {
    if (entries[f.name] && Buffer.compare(Buffer.from(entries[f.name]), f.expected) !== 0) zipped.push(`${f.name} differs in the zip`);
  }
  check("the zip holds every result under its own name, byte-identical", zipped);

  const reports = [];
  for (const f of fixtures) {
    const item = page.locator("li.song", { has: page.locator("h3", { hasText: f.name }) });
    const rows = await item.locator(".report tbody tr").count();
    if (f.table !== null && rows === 0) reports.push(`${f.name}: no rows in its change report`);
    if (f.table === null && (await item.locator(".status").innerText()) !== "Left as it is") {
      reports.push(`${f.name}: status "${await item.locator(".status").innerText()}"`);
    }
  }
  const gsRows = await page.locator("li.song", { has: page.locator("h3", { hasText: "gs-song.mid" }) })
    .locator(".report tbody tr").allInnerTexts();
  if (!gsRows.some((r) => /^10\s+Rhythm/.test(r))) reports.push(`gs-song.mid: no rhythm part on channel 10 in ${JSON.stringify(gsRows)}`);
  if (!gsRows.some((r) => /Melodic/.test(r) && /\d+\/\d+\/\d+ [A-Z]/.test(r))) reports.push("gs-song.mid: no instrument names");
  // Every kind of reset is counted, GM2 System On too.
  for (const [name, reset] of [["gs-song.mid", "GS reset"], ["gm2-song.mid", "GM2 System On"]]) {
    const facts = await page.locator("li.song", { has: page.locator("h3", { hasText: name }) }).locator(".facts-list li").allInnerTexts();
    if (!facts.includes("Resets replaced: 1 (by XG System On)")) reports.push(`${name}: its ${reset} is not told as replaced: ${JSON.stringify(facts)}`);
  }
  check("the change report lists channels, part kinds, banks and programs with names", reports);

  const rolls = [];
  for (const f of fixtures) {
    const item = page.locator("li.song", { has: page.locator("h3", { hasText: f.name }) });
    const canvases = item.locator(".look canvas");
    await item.locator(".look canvas[data-drawn]").nth(1).waitFor({ timeout: 10000 }).catch(() => {});
    if ((await item.locator(".look canvas[data-drawn]").count()) !== 2) {
      rolls.push(`${f.name}: ${await canvases.count()} piano rolls`);
      continue;
    }
    for (let i = 0; i < 2; ++i) {
      const canvas = canvases.nth(i);
      const lanes = Number(await canvas.getAttribute("data-lanes"));
      if (lanes !== f.channels) rolls.push(`${f.name}: ${lanes} lanes, the song has notes on ${f.channels} channels`);
      const label = await canvas.getAttribute("aria-label");
      const drums = (/drums on ([\d, ]+)/.exec(label)?.[1] ?? "").split(", ");
      if (!drums.includes("10")) rolls.push(`${f.name}: roll ${i} says "${label}"`);
      // Drum marks (orange) and melodic notes (blue) are drawn.
      const colours = await canvas.evaluate((c) => {
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        let drum = 0;
        let melodic = 0;
        for (let p = 0; p < data.length; p += 4) {
          if (data[p] === 234 && data[p + 1] === 88) ++drum;
          if (data[p] === 37 && data[p + 1] === 99) ++melodic;
        }
        return { drum, melodic };
      });
      if (colours.drum === 0 || colours.melodic === 0) rolls.push(`${f.name}: roll ${i} draws ${JSON.stringify(colours)}`);
    }
  }
  check("the piano rolls are drawn, a lane per channel, drums marked", rolls);
  await page.screenshot({ path: join(shots, "browser-test.png"), fullPage: true });

  const quiet = [];
  const elsewhere = requests.filter((r) => !r.startsWith("/index.html"));
  if (elsewhere.length > 0) quiet.push(`the page asked for ${elsewhere.join(", ")}`);
  if (errors.length > 0) quiet.push(`errors in the page: ${errors.join("; ")}`);
  check("the page loads nothing after itself and throws no error", quiet);

  const japanese = [];
  const ja = await openPage(`${address}index.html`, { locale: "ja-JP" });
  const heading = await ja.page.locator("#convert").innerText();
  if (heading !== "変換する") japanese.push(`the convert button says "${heading}"`);
  if ((await ja.page.getAttribute("html", "lang")) !== "ja") japanese.push("the page's language is not ja");
  // The evidence too, by its code: the core's texts are English.
  await drop(ja.page, [fixtures[0]]);
  await ja.page.locator(".evidence li").first().waitFor({ timeout: 20000 });
  const jaEvidence = await ja.page.locator(".evidence li").allInnerTexts();
  if (jaEvidence[0] !== "GS リセット (0:00.000, トラック 1)") japanese.push(`the evidence says ${JSON.stringify(jaEvidence)}`);
  if (!jaEvidence.some((e) => /^GS のリズムパート指定・Ch\.\d+ /.test(e))) {
    japanese.push(`no rhythm part message with its channel in ${JSON.stringify(jaEvidence)}`);
  }
  await ja.context.close();
  check("the page speaks Japanese when the browser asks for it, the evidence too", japanese);

  // At a phone's width, to General MIDI level 2: the GS song's result is the
  // native program's; its rhythm parts are drums in the roll after as
  // before (read as GM2 plays them); the report names GM2 System On; and
  // nothing is wider than the screen, the rolls drawn in its pixels.
  const phone = [];
  const ph = await openPage(`${address}index.html?lang=en`, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });
  await drop(ph.page, [fixtures[0], fixtures[3], notASong]);
  await ph.page.waitForFunction(() => !document.querySelector("#convert").disabled, null, { timeout: 20000 });
  await ph.page.check("#destination-GM2");
  await ph.page.click("#convert");
  await ph.page.waitForFunction(() => /converted/.test(document.querySelector("#progress-text").textContent), null,
                                { timeout: 60000 });
  const phoneEnded = await ph.page.locator("#progress-text").innerText();
  if (phoneEnded !== "2 converted, 1 not converted.") phone.push(`the progress line ends "${phoneEnded}"`);
  const gsItem = ph.page.locator("li.song", { has: ph.page.locator("h3", { hasText: fixtures[0].name }) });
  const toGm2Result = await downloadOf(ph.page, () => gsItem.locator("button.download").click());
  if (Buffer.compare(toGm2Result.bytes, nativeOutput(fixtures[0], "gstogm2.cfg")) !== 0) {
    phone.push("the GS song's result differs from the native program's under gstogm2.cfg");
  }
  const gsFacts = await gsItem.locator(".facts-list li").allInnerTexts();
  if (!gsFacts.includes("Resets replaced: 1 (by GM2 System On)")) phone.push(`the GS song's report says ${JSON.stringify(gsFacts)}`);
  const gm2Table = await ph.page.locator("li.song", { has: ph.page.locator("h3", { hasText: fixtures[3].name }) })
    .locator(".table-name").innerText();
  if (gm2Table !== "already made for GM2: left as it is") phone.push(`the GM2 song's table is "${gm2Table}"`);
  await gsItem.locator(".look canvas[data-drawn]").nth(1).waitFor({ timeout: 10000 }).catch(() => {});
  const labels = await gsItem.locator(".look canvas").evaluateAll((cs) => cs.map((c) => c.getAttribute("aria-label")));
  const drumsOf = (label) => /drums on ([\d, ]+)/.exec(label ?? "")?.[1] ?? "none";
  if (labels.length !== 2 || drumsOf(labels[0]) !== drumsOf(labels[1]) || !drumsOf(labels[0]).includes(",")) {
    phone.push(`the rolls say ${JSON.stringify(labels)}`);
  }
  const layout = await ph.page.evaluate(() => ({
    pageWidth: document.documentElement.scrollWidth,
    caption: document.querySelector(".report caption")?.getBoundingClientRect().width ?? 0,
    canvases: [...document.querySelectorAll(".look canvas")].map((c) => [c.width, c.clientWidth]),
  }));
  if (layout.pageWidth > 390) phone.push(`the page is ${layout.pageWidth} px wide`);
  if (layout.caption < 250) phone.push(`the report's caption is ${layout.caption} px wide`);
  if (layout.canvases.length === 0 || layout.canvases.some(([w, css]) => w !== Math.round(css * 2))) {
    phone.push(`the rolls are drawn ${JSON.stringify(layout.canvases)} (pixels, CSS pixels)`);
  }
  await ph.page.screenshot({ path: join(shots, "browser-test-phone.png"), fullPage: true });
  if (ph.errors.length > 0) phone.push(`errors: ${ph.errors.join("; ")}`);
  await ph.context.close();
  check("at a phone's width, a GS song converts to GM2 with its drums, and the page fits the screen", phone);

  // Listening: with a sound bank of the test's own, the result plays.
  const listen = [];
  const note = await page.locator("#listen-heading + p").innerText();
  if (!/no sound bank comes with TONEWARP/.test(note)) listen.push(`the listening note says "${note}"`);
  await listenTo(page, listen);
  check("with a sound bank the user chooses, a song's result plays in the page", listen);

  // A folder, picked: its songs under their paths, the rest left out; the
  // zip keeps the paths, and two songs of one path get two names.
  const folder = [];
  const fp = await openPage(`${address}index.html?lang=en`);
  mkdirSync(join(work, "songs", "more"), { recursive: true });
  writeFileSync(join(work, "songs", fixtures[0].name), fixtures[0].bytes);
  writeFileSync(join(work, "songs", "more", fixtures[0].name), fixtures[0].bytes);
  writeFileSync(join(work, "songs", "cover.txt"), "not a song");
  await fp.page.setInputFiles("#folder-input", join(work, "songs"));
  await fp.page.waitForFunction(() => document.querySelectorAll("li.song").length === 2, null, { timeout: 20000 });
  const picked = await fp.page.locator("#picked").innerText();
  if (picked !== "1 file in the folders was not a MIDI song and was left out.") folder.push(`the note says "${picked}"`);
  await drop(fp.page, [fixtures[0], fixtures[0]]);
  await fp.page.waitForFunction(() => document.querySelectorAll("li.song").length === 4 &&
                                      !document.querySelector("#convert").disabled, null, { timeout: 20000 });
  const paths = await fp.page.locator("li.song h3").allInnerTexts();
  const expectedPaths = ["songs/gs-song.mid", "songs/more/gs-song.mid", "gs-song.mid", "gs-song.mid"];
  if (paths.join() !== expectedPaths.join()) folder.push(`the songs listed are ${paths.join(", ")}`);
  await fp.page.check("#destination-XG");
  for (const select of await fp.page.locator("li.song select.source").all()) await select.selectOption("GS");
  await fp.page.click("#convert");
  await fp.page.waitForFunction(() => /4 converted/.test(document.querySelector("#progress-text").textContent), null,
                                { timeout: 20000 }).catch(() => folder.push("the four songs are not converted"));
  const folderZip = unzipSync(new Uint8Array((await downloadOf(fp.page, () => fp.page.click("#download-all"))).bytes));
  const zipNames = Object.keys(folderZip).sort().join(", ");
  if (zipNames !== "gs-song (2).mid, gs-song.mid, songs/gs-song.mid, songs/more/gs-song.mid") {
    folder.push(`the zip holds ${zipNames}`);
  }
  if (!Object.values(folderZip).every((b) => Buffer.compare(Buffer.from(b), fixtures[0].expected) === 0)) {
    folder.push("a song in the zip differs from the native program's output");
  }
  check("a picked folder gives its songs under their paths; the zip keeps them and never two alike", folder);

  // A settings file of the user's own takes the place of the shipped tables.
  const own = [];
  await fp.page.setInputFiles("#settings-input", { name: "mine.cfg", mimeType: "text/plain",
                                                  buffer: readFileSync(join(options.cfg, "gs2gm.cfg")) });
  await fp.page.waitForFunction(() => /mine\.cfg/.test(document.querySelector("#settings-note").textContent));
  const tableShown = await fp.page.locator("li.song .table-name").first().innerText();
  if (tableShown !== "mine.cfg") own.push(`the table shown is "${tableShown}"`);
  await fp.page.click("#convert");
  await fp.page.waitForFunction(() => /4 converted/.test(document.querySelector("#progress-text").textContent) &&
                                      document.querySelectorAll("li.song button.download").length === 4);
  const mine = await downloadOf(fp.page, () => fp.page.locator("li.song button.download").first().click());
  const nativeOwn = join(work, "own.mid");
  spawnSync(options.native, ["-q", "-o", nativeOwn, join(work, fixtures[0].name), join(options.cfg, "gs2gm.cfg")]);
  if (Buffer.compare(mine.bytes, readFileSync(nativeOwn)) !== 0) own.push("the result differs from the native program's");
  await fp.context.close();
  check("a settings file of the user's own converts every song, as the native program does with it", own);

  // By keyboard alone: Tab to each control, Enter or arrows to use it.
  const keys = [];
  const kb = await openPage(`${address}index.html?lang=en`);
  // Asked for before the keys are pressed: the browser intercepts file
  // choosers only once it has been told to, which takes a moment.
  const chooserShown = kb.page.waitForEvent("filechooser", { timeout: 20000 });
  chooserShown.catch(() => {});  // unless Tab reaches the button, nobody waits for it
  const tabTo = async (selector) => {
    for (let i = 0; i < 60; ++i) {
      await kb.page.keyboard.press("Tab");
      if (await kb.page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return true;
    }
    keys.push(`Tab never reaches ${selector}`);
    return false;
  };
  if (await tabTo("#pick-files")) {
    await kb.page.keyboard.press("Enter");
    const chooser = await chooserShown;
    await chooser.setFiles({ name: fixtures[0].name, mimeType: "audio/midi", buffer: Buffer.from(fixtures[0].bytes) });
    await kb.page.waitForFunction(() => !document.querySelector("#convert").disabled, null, { timeout: 20000 });
  }
  if (await tabTo("#destination-GS")) await kb.page.keyboard.press("ArrowRight");  // to XG
  if (!(await kb.page.isChecked("#destination-XG"))) keys.push("the arrow key does not choose XG");
  if (await tabTo("li.song select.source")) {
    // Detected, it is GS already; else Home and Down go from "choose…" to GS.
    if ((await kb.page.inputValue("li.song select.source")) !== "GS") {
      await kb.page.keyboard.press("Home");
      await kb.page.keyboard.press("ArrowDown");
    }
    if ((await kb.page.inputValue("li.song select.source")) !== "GS") keys.push("the keys do not choose GS");
  }
  if (await tabTo("#convert")) await kb.page.keyboard.press("Enter");
  await kb.page.waitForFunction(() => /converted/.test(document.querySelector("#progress-text").textContent), null,
                                { timeout: 20000 }).catch(() => keys.push("Enter on Convert converts nothing"));
  if (await tabTo("li.song button.download")) {
    const got = await downloadOf(kb.page, () => kb.page.keyboard.press("Enter"));
    if (Buffer.compare(got.bytes, fixtures[0].expected) !== 0) keys.push("the result differs from the native program's");
  }
  const unnamed = await kb.page.evaluate(() =>
    [...document.querySelectorAll("button, select, input:not([hidden]), canvas")]
      .filter((e) => !e.hidden && (e.getAttribute("aria-label") ?? e.labels?.[0]?.textContent ?? e.textContent).trim() === "")
      .map((e) => e.outerHTML.slice(0, 60)));
  if (unnamed.length > 0) keys.push(`controls without a name: ${unnamed.join(", ")}`);
  await kb.context.close();
  check("a song can be picked, converted and downloaded by keyboard alone; every control has a name", keys);

  const fromDisk = [];
  const disk = await openPage(pathToFileURL(join(pageDir, "index.html")).href + "?lang=en", { offline: true });
  await drop(disk.page, [fixtures[0]]);
  await disk.page.waitForFunction(() => !document.querySelector("#convert").disabled, null, { timeout: 20000 });
  await disk.page.check("#destination-XG");
  await disk.page.selectOption("li.song select.source", "GS");
  await disk.page.click("#convert");
  await disk.page.waitForFunction(() => /converted/.test(document.querySelector("#progress-text").textContent));
  const got = await downloadOf(disk.page, () => disk.page.click("li.song button.download"));
  if (Buffer.compare(got.bytes, fixtures[0].expected) !== 0) fromDisk.push("the result differs from the native program's");
  await listenTo(disk.page, fromDisk);
  if (disk.errors.length > 0) fromDisk.push(`errors: ${disk.errors.join("; ")}`);
  await disk.context.close();
  check("the page works opened from file://, offline, listening included", fromDisk);
} catch (error) {
  check("the browser test ran to its end", [String(error.stack ?? error)]);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failed === 0 ? 0 : 1);
