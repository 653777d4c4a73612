// tests/web/core_vs_native.mjs
// The wasm core against the native program, under Node: every song converted
// by both under the same settings file must give the same bytes, and a song
// that one refuses the other must refuse too. The songs are random ones
// (song_generator.mjs), each under the shipped table from its family to a
// destination and under one other table chosen at random, a few files that
// are no songs, and the benchmark's songs under its settings files.
//   node tests/web/core_vs_native.mjs --core CORE_JS --native PROGRAM --cfg DIR [--bench DIR] [--songs N]
// Prints one "ok - NAME" or "not ok - NAME" line per check, with the first
// differences under it; exits 1 when a check failed.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { convertSong, identifySong } from "../../web/core_calls.js";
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
const prefixes = { GS: "gs", XG: "xg", GM: "gm", "maker 42": "korg" };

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
  const run = spawnSync(options.native, ["-q", "--any-source", "-o", output, input, settingsPath], { encoding: "utf8" });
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
  return { difference: null, converted };
}

let failedChecks = 0;
function check(name, failures, count) {
  const shown = failures.slice(0, 5);
  console.log(`${failures.length === 0 ? "ok" : "not ok"} - ${name} (${count} conversions)`);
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
    const own = tables.filter((t) => t.startsWith(`${prefixes[family]}2`));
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

rmSync(work, { recursive: true, force: true });
process.exit(failedChecks === 0 ? 0 : 1);
