// tests/web/core_vs_native.mjs
// The wasm core against the native program, under Node: every song converted
// by both under the same settings file must give the same bytes, and a song
// that one refuses the other must refuse too; the page's change report (the
// core's JSON) must say what the native program's JSON report says (each
// channel's selections, notes moved, every kind of reset replaced and the one
// written, the other exclusive counts), with the destination's family, and
// identify must name the family the native program names. The songs are
// random ones (song_generator.mjs), each under a shipped table from its family
// to a destination and under one other table chosen at random, a few files
// that are no songs, and the benchmark's songs under its settings files. Then
// the core's library: its plans are the shipped tables, and every kind of
// evidence it names has a Japanese text in the page.
//   node tests/web/core_vs_native.mjs --core CORE_JS --native PROGRAM --cfg DIR [--bench DIR] [--songs N]
// Prints one "ok - NAME" or "not ok - NAME" line per check, with the first
// differences under it; exits 1 when a check failed.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { convertSong, identifySong, shippedLibrary } from "../../web/core_calls.js";
import { evidenceJapanese, textOf } from "../../web/i18n.js";
import { families, notASong, Random, songFor } from "./song_generator.mjs";

const options = { songs: "300" };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!options.core || !options.native || !options.cfg) {
  console.error("usage: node tests/web/core_vs_native.mjs --core CORE_JS --native PROGRAM --cfg DIR [--bench DIR] [--songs N]");
  process.exit(64);
}

const createTonewarpCore = createRequire(import.meta.url)(options.core);
const core = await createTonewarpCore();
const work = mkdtempSync(join(tmpdir(), "tonewarp-web-"));
const tables = readdirSync(options.cfg).filter((n) => n.endsWith(".cfg")).sort();
const library = shippedLibrary(core);
const tableFamilies = new Map(library.tables.map((t) => [t.name, t]));
// The native program's family codes, as the page names the families.
const pageFamilies = { gs: "GS", xg: "XG", gm: "GM", gm2: "GM2", korg: "maker 42", "maker41-16h": "maker 41 model 16h",
                       mixed: "mixed", unknown: "unknown" };

// Where the page's report (`wasm`, from the core) and the native program's
// JSON report (`native`) of one conversion under `table` disagree.
function reportDifferences(wasm, native, table) {
  const differences = [];
  const differ = (what, a, b) => {
    if (JSON.stringify(a) !== JSON.stringify(b)) differences.push(`${what}: page ${JSON.stringify(a)}, native ${JSON.stringify(b)}`);
  };
  differ("channels", wasm.channels.map((c) => c.channel), native.channels.map((c) => c.channel));
  for (const [i, c] of wasm.channels.entries()) {
    const n = native.channels[i];
    if (n === undefined) break;
    differ(`channel ${c.channel} sources`, c.selections.map((s) => s.source), n.source);
    differ(`channel ${c.channel} destinations`, c.selections.map((s) => s.destination), n.destination);
    differ(`channel ${c.channel} lines`, c.selections.map((s) => s.line), n.lines);
    differ(`channel ${c.channel} counts`, c.selections.map((s) => s.count), n.counts);
    if (c.selections.length > 0) differ(`channel ${c.channel} part kind`, c.selections.at(-1).rhythm, n.rhythm);
  }
  differ("notes moved", wasm.notes_mapped, native.notes_mapped);
  // Every count of a reset kind the native report has, under the same key.
  const others = ["reset_written", "reset_added", "reset_gap", "rhythm_part", "voice_reserve", "rules"];
  const resetKeys = Object.keys(native.exclusive).filter((k) => !others.includes(k));
  for (const key of resetKeys) differ(`exclusive.${key}`, wasm.exclusive[key], native.exclusive[key]);
  differ("resets replaced in all", wasm.exclusive.resets_replaced,
         resetKeys.reduce((sum, k) => sum + native.exclusive[k], 0));
  for (const key of ["reset_written", "rhythm_part", "voice_reserve"]) {
    differ(`exclusive.${key}`, wasm.exclusive[key], native.exclusive[key]);
  }
  differ("rules", wasm.exclusive.rules.map((r) => [r.line, r.count]), native.exclusive.rules.map((r) => [r.line, r.count]));
  differ("tempo changed", wasm.tempo_changed, native.tempo_changed);
  differ("title replaced", wasm.title !== null, native.title_replaced);
  differ("held note-offs", wasm.held_note_offs, native.held_note_offs);
  if (wasm.exclusive.reset_written !== null) {
    try {
      textOf("ja", `reset ${wasm.exclusive.reset_written}`);
    } catch {
      differences.push(`the page has no text for the reset ${wasm.exclusive.reset_written}`);
    }
  }
  const shipped = tableFamilies.get(table);
  if (shipped !== undefined) differ("destination family", wasm.destination_family, shipped.destination);
  return differences;
}

// Both conversions of `song` under the settings file at `settingsPath`:
// { difference, converted }; difference is null when they agree.
function compare(song, settingsPath) {
  const input = join(work, "in.mid");
  const output = join(work, "out.mid");
  writeFileSync(input, song);
  rmSync(output, { force: true });
  // --any-source: the program refuses a song that contradicts the table's
  // source, and the songs go under other tables too; the core converts what
  // it is given (the page chooses the table by the song's family itself).
  const reportPath = join(work, "report.json");
  rmSync(reportPath, { force: true });
  const run = spawnSync(options.native, ["-q", "--any-source", `--report-json=${reportPath}`, "-o", output, input,
                                         settingsPath], { encoding: "utf8" });
  const native = existsSync(output) ? readFileSync(output) : null;
  const settings = readFileSync(settingsPath);
  const wasm = convertSong(core, song, "in.mid", settings, basename(settingsPath));
  const converted = native !== null;
  if (native === null && wasm.output === null) return { difference: null, converted };
  if (native === null) {
    return { difference: `native refused it (status ${run.status}: ${run.stdout.trim()}), wasm ${wasm.report.result}`,
             converted };
  }
  if (wasm.output === null) return { difference: `wasm refused it (${wasm.report.result}), native converted it`, converted };
  if (Buffer.compare(native, Buffer.from(wasm.output)) !== 0) {
    let at = 0;
    while (at < native.length && native[at] === wasm.output[at]) ++at;
    return { difference: `outputs differ from byte ${at} (native ${native.length} bytes, wasm ${wasm.output.length})`,
             converted };
  }
  const nativeReport = JSON.parse(readFileSync(reportPath, "utf8").trim().split("\n")[0]);
  const reports = reportDifferences(wasm.report, nativeReport, basename(settingsPath));
  if (reports.length > 0) return { difference: `the reports differ: ${reports.slice(0, 3).join("; ")}`, converted };
  const identity = identifySong(core, song);
  if (identity.family !== pageFamilies[nativeReport.family]) {
    return { difference: `identify says ${identity.family}, the native program ${nativeReport.family}`, converted };
  }
  return { difference: null, converted };
}

let failedChecks = 0;
function check(name, failures, count) {
  const shown = failures.slice(0, 5);
  console.log(`${failures.length === 0 ? "ok" : "not ok"} - ${name}${count === undefined ? "" : ` (${count} conversions)`}`);
  for (const f of shown) console.log(`    ${f}`);
  if (failures.length > shown.length) console.log(`    ... and ${failures.length - shown.length} more`);
  if (failures.length > 0) ++failedChecks;
}

{
  const failures = [];
  let count = 0;
  const songs = Number(options.songs);
  for (let seed = 1; seed <= songs; ++seed) {
    const family = families[seed % families.length];
    const song = songFor(seed, family);
    const rng = new Random(seed * 7919);
    const own = library.tables.filter((t) => t.source === family).map((t) => t.name);
    for (const table of [rng.pick(own), rng.pick(tables)]) {
      const { difference } = compare(song, join(options.cfg, table));
      ++count;
      if (difference !== null) failures.push(`seed ${seed} (${family}) under ${table}: ${difference}`);
    }
  }
  check(`${songs} random songs under their tables and others`, failures, count);
}

{
  const failures = [];
  let count = 0;
  for (let seed = 1; seed <= 15; ++seed) {
    const bytes = notASong(seed);
    const { difference, converted } = compare(bytes, join(options.cfg, "gs2xg.cfg"));
    ++count;
    if (difference !== null) failures.push(`no song ${seed}: ${difference}`);
    const identity = identifySong(core, bytes);
    if ((identity.result === "converted") !== converted) {
      failures.push(`no song ${seed}: identify says ${identity.result}, the native program ${converted ? "converts" : "refuses"} it`);
    }
  }
  for (let seed = 1; seed <= 20; ++seed) {
    const family = families[seed % families.length];
    const identity = identifySong(core, songFor(seed, family, { plain: true }));
    if (identity.result !== "converted") failures.push(`song ${seed}: identify says ${identity.result}`);
    if (identity.family !== family) failures.push(`song ${seed}, made for ${family}: identify says ${identity.family}`);
  }
  check("files that are no songs: both agree, and identify tells what the program does and the family", failures, count);
}

if (options.bench) {
  const failures = [];
  let count = 0;
  const songs = ["big.mid", "programs.mid", "exclusive.mid"].map((n) => join(options.bench, n));
  const batch = join(options.bench, "batch-pristine");
  if (existsSync(batch)) songs.push(...readdirSync(batch).sort().map((n) => join(batch, n)));
  const settings = [join(options.bench, "plain.cfg"), join(options.cfg, "gs2xg.cfg"), join(options.bench, "full.cfg")];
  for (const path of songs.filter(existsSync)) {
    const song = readFileSync(path);
    for (const settingsPath of settings) {
      ++count;
      const { difference } = compare(song, settingsPath);
      if (difference !== null) failures.push(`${basename(path)} under ${basename(settingsPath)}: ${difference}`);
    }
  }
  check(`the benchmark's songs under its settings (${songs.length} songs)`, failures, count);
}

{
  // The plans the page goes by are the shipped tables: each table is the
  // plan from its source to its destination, a family to itself is left as
  // it is, and the evidence the page may show has its Japanese text.
  const failures = [];
  const planOf = (source, destination) =>
    library.plans.find((p) => p.source === source && p.destination === destination);
  for (const table of library.tables) {
    const plan = planOf(table.source, table.destination);
    if (plan?.kind !== "table" || plan.name !== table.name) {
      failures.push(`${table.source} to ${table.destination}: plan ${JSON.stringify(plan)}, table ${table.name}`);
    }
  }
  for (const destination of library.destinations) {
    if (planOf(destination, destination)?.kind !== "unchanged") failures.push(`${destination} to itself is not left as it is`);
    for (const family of ["mixed", "unknown"]) {
      if (planOf(family, destination)?.kind !== "none") failures.push(`a ${family} song has a table to ${destination}`);
    }
  }
  if (library.destinations.join() !== "GM,GM2,GS,XG") failures.push(`destinations ${library.destinations}`);
  if (!tables.every((name) => tableFamilies.has(name))) failures.push("a shipped table is not in the core's list");
  const untranslated = library.evidence_kinds.filter((k) => evidenceJapanese[k.code] === undefined).map((k) => k.code);
  if (untranslated.length > 0) failures.push(`no Japanese text for the evidence ${untranslated.join(", ")}`);
  check("the core's plans are the shipped tables, and every kind of evidence speaks Japanese", failures);
}

rmSync(work, { recursive: true, force: true });
process.exit(failedChecks === 0 ? 0 : 1);
