// tests/web/roll_data_test.mjs
// The piano roll's notes (the core's reading, web/song_notes.h, through
// web/core_calls.js) and pictures (web/roll_data.js), under Node, on small
// byte fixtures: which notes it finds, which it marks as drums for each
// family, as the converter takes the parts, and where it draws them. Each
// song is also converted under a shipped table from its family: the notes of
// the roll before must be those the conversion read, and the roll after must
// find every one of them in the result, so that a song the roll reads in
// another way than the converter (a chunk length that is wrong) shows.
//   node tests/web/roll_data_test.mjs --core CORE_JS --cfg DIR
// Prints one "ok - NAME" or "not ok - NAME" line per case; exits 1 when one failed.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { convertSong, rhythmNote, shippedLibrary, songNotes } from "../../web/core_calls.js";
import { rasterizeRolls } from "../../web/roll_data.js";

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!options.core || !options.cfg) {
  console.error("usage: node tests/web/roll_data_test.mjs --core CORE_JS --cfg DIR");
  process.exit(64);
}
const core = await createRequire(import.meta.url)(options.core)();
const library = shippedLibrary(core);

const be32 = (n) => [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
const header = (tracks) => [0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, tracks, 0, 96];
const endOfTrack = [0x00, 0xff, 0x2f, 0x00];
// A track chunk; its length is that of its events unless `length` is given.
const track = (events, length = events.length + 4) => [0x4d, 0x54, 0x72, 0x6b, ...be32(length), ...events, ...endOfTrack];
const song = (...tracks) => Uint8Array.from([...header(tracks.length), ...tracks.flatMap((t) => track(t))]);
const songOfChunks = (count, ...chunks) => Uint8Array.from([...header(count), ...chunks.flat()]);
const riff = (bytes) => {
  const data = [0x64, 0x61, 0x74, 0x61, bytes.length & 0xff, (bytes.length >> 8) & 0xff, 0, 0, ...bytes];
  const body = [0x52, 0x4d, 0x49, 0x44, ...data, ...(bytes.length % 2 ? [0] : [])];
  return Uint8Array.from([0x52, 0x49, 0x46, 0x46, body.length & 0xff, (body.length >> 8) & 0xff, 0, 0, ...body]);
};

const noteC4 = [0x00, 0x90, 0x3c, 0x40, 0x60, 0x3c, 0x00];  // channel 1, a quarter note, off by velocity 0
const gsRhythm11 = [0x00, 0xf0, 0x0a, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1a, 0x15, 0x02, 0x0f, 0xf7];  // ch 11 to map 2
const drumCh11 = [0x00, 0x9a, 0x24, 0x40, 0x30, 0x8a, 0x24, 0x00];
const programOn3 = (msb, program = 0) => [0x00, 0xb2, 0x00, msb, 0x00, 0xc2, program, 0x00, 0x92, 0x24, 0x40, 0x30, 0x24, 0x00];
const gmOn = [0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7];
// A GS reset with a "use for rhythm part" for channel 11 after it, in one message.
const resetThenRhythm11 = [0x00, 0xf0, 0x14, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41, 0xf7,
                           0x41, 0x10, 0x42, 0x12, 0x40, 0x1a, 0x15, 0x02, 0x0f, 0xf7];
const twentyNotes = Array.from({ length: 20 }, (_, i) => [0x00, 0x90, 0x30 + i, 0x40, 0x10, 0x80, 0x30 + i, 0x00]).flat();

// Per case: the song, the family it is read as, the notes the roll must find
// and the channels it must mark as drums.
const cases = [
  { name: "running status runs on across a meta event", family: "GM", notes: 1, drums: [],
    bytes: song([0x00, 0x90, 0x3c, 0x40, 0x00, 0xff, 0x01, 0x01, 0x61, 0x60, 0x3c, 0x00]) },
  { name: "a note left sounding ends with its track", family: "GM", notes: 1, drums: [],
    bytes: song([0x00, 0x90, 0x3c, 0x40, 0x60, 0xb0, 0x07, 0x64]) },
  { name: "a song inside an RMID envelope", family: "GM", notes: 1, drums: [], bytes: riff(song(noteC4)) },
  ...["GS", "XG", "GM", "GM2", "maker 42"].map((family) => ({
    name: `channel 10 plays drums on ${family}`, family, notes: 1, drums: [10],
    bytes: song([0x00, 0x99, 0x24, 0x40, 0x30, 0x89, 0x24, 0x00]),
  })),
  { name: "a GS rhythm part message makes channel 11 drums", family: "GS", notes: 1, drums: [11],
    bytes: song(gsRhythm11, drumCh11) },
  { name: "the converter takes that message from a song of any family", family: "GM", notes: 1, drums: [11],
    bytes: song(gsRhythm11, drumCh11) },
  { name: "a reset leaves the parts as they were", family: "GS", notes: 1, drums: [11],
    bytes: song([...gsRhythm11, ...gmOn], drumCh11) },
  { name: "a rhythm part message after a reset in the same message does not count", family: "GS", notes: 1,
    drums: [], bytes: song(resetThenRhythm11, drumCh11) },
  { name: "a set-up later in the file comes too late for the tracks before it", family: "GS", notes: 1,
    drums: [], bytes: song(drumCh11, gsRhythm11) },
  { name: "XG: bank MSB 127 and a program change make channel 3 drums", family: "XG", notes: 1, drums: [3],
    bytes: song(programOn3(127)) },
  { name: "XG: bank MSB 126 is a melodic part for the converter", family: "XG", notes: 1, drums: [],
    bytes: song(programOn3(126)) },
  { name: "GM2: bank MSB 120 makes channel 3 drums", family: "GM2", notes: 1, drums: [3], bytes: song(programOn3(120)) },
  { name: "GM2: bank MSB 121 keeps it melodic", family: "GM2", notes: 1, drums: [], bytes: song(programOn3(121)) },
  { name: "maker 42: bank MSB 62 makes channel 3 drums", family: "maker 42", notes: 1, drums: [3],
    bytes: song(programOn3(62)) },
  { name: "bytes that hold no song", family: "GM", notes: 0, drums: [], bytes: new TextEncoder().encode("no song here") },
  // Chunk lengths that are wrong: the converter reads a track to its end-of-track event.
  { name: "a track chunk whose length is too small", family: "GM", notes: 20, drums: [],
    bytes: songOfChunks(1, track(twentyNotes, 4)) },
  { name: "a track chunk whose length is 0, then another track", family: "GM", notes: 21, drums: [],
    bytes: songOfChunks(2, track(twentyNotes, 0), track(noteC4)) },
  { name: "a track chunk whose length runs past the file", family: "GM", notes: 20, drums: [],
    bytes: songOfChunks(1, track(twentyNotes, 100000)) },
  { name: "a chunk of another kind between the tracks is passed over", family: "GM", notes: 2, drums: [],
    bytes: songOfChunks(2, track(noteC4), [0x58, 0x46, 0x49, 0x48, ...be32(3), 0x90, 0x3c, 0x40], track(noteC4)) },
  { name: "a thousand tracks, each with a note left sounding", family: "GM", notes: 1000, drums: [],
    bytes: song(...Array.from({ length: 1000 }, () => [0x00, 0x90, 0x3c, 0x40, 0x60, 0xb0, 0x07, 0x64])) },
];

let failed = 0;
function report(name, problems) {
  console.log(`${problems.length === 0 ? "ok" : "not ok"} - roll: ${name}`);
  for (const p of problems) console.log(`    ${p}`);
  if (problems.length > 0) ++failed;
}
const drumChannels = (notes) => [...new Set([...notes.key].filter((k) => k & rhythmNote).map((k) => ((k >> 7) & 15) + 1))].sort((a, b) => a - b);

for (const c of cases) {
  const problems = [];
  const notes = songNotes(core, c.bytes, c.family);
  if (notes.key.length !== c.notes) problems.push(`found ${notes.key.length} notes, not ${c.notes}`);
  if (drumChannels(notes).join() !== c.drums.join()) problems.push(`drums on [${drumChannels(notes)}], not [${c.drums}]`);
  const { pictures } = rasterizeRolls([notes], 100, 12);
  const drawn = pictures[0].lanes.flatMap((lane, channel) => (lane.drumNotes > 0 ? [channel + 1] : []));
  if (drawn.join() !== c.drums.join()) problems.push(`drawn with drums on [${drawn}]`);
  // The conversion from the family, where a table converts it, reads the same notes.
  const table = library.tables.find((t) => t.source === c.family);
  if (table !== undefined) {
    const converted = convertSong(core, c.bytes, "song.mid", readFileSync(join(options.cfg, table.name)), table.name,
                                  null, true);
    if (converted.output !== null) {
      const [before, after] = converted.notes;
      if (JSON.stringify([...before.start]) !== JSON.stringify([...notes.start]) ||
          JSON.stringify([...before.key]) !== JSON.stringify([...notes.key])) {
        problems.push(`the conversion under ${table.name} read other notes than the roll`);
      }
      if (after.key.length !== before.key.length) {
        problems.push(`the result of ${table.name} has ${after.key.length} notes, the song ${before.key.length}`);
      }
    } else if (c.notes > 0) {
      problems.push(`${table.name} did not convert it (${converted.report.result})`);
    }
  }
  report(c.name, problems);
}

{
  // A drum part of the source keeps its drums in the result, read with the
  // destination's rules: GS channel 11, after gs2xg.cfg, is an XG drum part.
  const converted = convertSong(core, song(gsRhythm11, drumCh11), "song.mid", readFileSync(join(options.cfg, "gs2xg.cfg")),
                                "gs2xg.cfg", null, true);
  const [before, after] = converted.notes;
  const problems = [];
  if (drumChannels(before).join() !== "11" || drumChannels(after).join() !== "11") {
    problems.push(`drums before on [${drumChannels(before)}], after on [${drumChannels(after)}]`);
  }
  report("a GS rhythm part on channel 11 stays one on XG", problems);
}

{
  // A controller two million ticks after the last note must not squeeze the
  // notes into the first column: the scale ends with the last note.
  const late = song([...noteC4, 0x81, 0x80, 0x80, 0x00, 0xb0, 0x07, 0x64]);
  const { pictures, columns, rows } = rasterizeRolls([songNotes(core, late, "GM")], 100, 12);
  const drawn = new Set();
  for (let cell = 0; cell < rows * columns; ++cell) if (pictures[0].grid[cell] !== 0) drawn.add(cell % columns);
  report("a late controller does not squeeze the notes",
         drawn.size > columns / 2 ? [] : [`the note covers ${drawn.size} of ${columns} columns`]);
}
process.exit(failed === 0 ? 0 : 1);
