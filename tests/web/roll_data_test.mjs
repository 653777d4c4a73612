// tests/web/roll_data_test.mjs
// The piano roll's reading of songs (web/roll_data.js, web/part_kinds.js),
// under Node, on small byte fixtures: which notes it finds, where it draws
// them, and which it marks as drums for each family.
//   node tests/web/roll_data_test.mjs
// Prints one "ok - NAME" or "not ok - NAME" line per case; exits 1 when one failed.
import { readNotes, rasterizeRolls } from "../../web/roll_data.js";

const header = (tracks) => [0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, tracks, 0, 96];
const track = (events) => [0x4d, 0x54, 0x72, 0x6b, 0, 0, (events.length + 4) >> 8, (events.length + 4) & 0xff,
                           ...events, 0x00, 0xff, 0x2f, 0x00];
const song = (...tracks) => Uint8Array.from([...header(tracks.length), ...tracks.flatMap(track)]);
const riff = (bytes) => {
  const data = [0x64, 0x61, 0x74, 0x61, bytes.length & 0xff, (bytes.length >> 8) & 0xff, 0, 0, ...bytes];
  const body = [0x52, 0x4d, 0x49, 0x44, ...data, ...(bytes.length % 2 ? [0] : [])];
  return Uint8Array.from([0x52, 0x49, 0x46, 0x46, body.length & 0xff, (body.length >> 8) & 0xff, 0, 0, ...body]);
};

const noteC4 = [0x00, 0x90, 0x3c, 0x40, 0x60, 0x3c, 0x00];  // channel 1, a quarter note, off by velocity 0
const gsRhythm11 = [0x00, 0xf0, 0x0a, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1a, 0x15, 0x02, 0x0f, 0xf7];  // ch 11 to map 2
const drumCh11 = [0x00, 0x9a, 0x24, 0x40, 0x30, 0x8a, 0x24, 0x00];
const xgDrumsCh3 = [0x00, 0xb2, 0x00, 0x7f, 0x00, 0xc2, 0x00, 0x00, 0x92, 0x24, 0x40, 0x30, 0x24, 0x00];
const gmOn = [0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7];

// Per case: the song, its family, and what the roll must show.
const cases = [
  {
    name: "running status runs on across a meta event",
    bytes: song([0x00, 0x90, 0x3c, 0x40, 0x00, 0xff, 0x01, 0x01, 0x61, 0x60, 0x3c, 0x00]),
    family: "GM", notes: 1, drums: [],
  },
  {
    name: "a note left sounding ends with its track",
    bytes: song([0x00, 0x90, 0x3c, 0x40, 0x60, 0xb0, 0x07, 0x64]),
    family: "GM", notes: 1, drums: [],
  },
  {
    name: "a song inside an RMID envelope",
    bytes: riff(song(noteC4)),
    family: "GM", notes: 1, drums: [],
  },
  {
    name: "channel 10 plays drums in every family",
    bytes: song([0x00, 0x99, 0x24, 0x40, 0x30, 0x89, 0x24, 0x00]),
    family: "XG", notes: 1, drums: [10],
  },
  {
    name: "a GS rhythm part message makes channel 11 drums on GS",
    bytes: song(gsRhythm11, drumCh11),
    family: "GS", notes: 1, drums: [11],
  },
  {
    name: "the same song on GM keeps channel 11 melodic",
    bytes: song(gsRhythm11, drumCh11),
    family: "GM", notes: 1, drums: [],
  },
  {
    name: "GM System On after the rhythm part message undoes it",
    bytes: song([...gsRhythm11, ...gmOn], drumCh11),
    family: "GS", notes: 1, drums: [],
  },
  {
    name: "bank MSB 127 and a program change make channel 3 drums on XG",
    bytes: song(xgDrumsCh3),
    family: "XG", notes: 1, drums: [3],
  },
  {
    name: "bytes that hold no song",
    bytes: new TextEncoder().encode("no song here"),
    family: "GM", notes: null, drums: [],
  },
];

let failed = 0;
for (const c of cases) {
  const problems = [];
  const notes = readNotes(c.bytes);
  if (c.notes === null) {
    if (notes !== null) problems.push("found a song");
  } else if (notes === null) {
    problems.push("found no song");
  } else {
    if (notes.key.length !== c.notes) problems.push(`found ${notes.key.length} notes, not ${c.notes}`);
    const { pictures } = rasterizeRolls([{ notes, family: c.family }], 100, 12);
    const drums = pictures[0].lanes.flatMap((lane, channel) => (lane.drumNotes > 0 ? [channel + 1] : []));
    if (drums.join() !== c.drums.join()) problems.push(`drums on [${drums}], not [${c.drums}]`);
  }
  console.log(`${problems.length === 0 ? "ok" : "not ok"} - roll: ${c.name}`);
  for (const p of problems) console.log(`    ${p}`);
  if (problems.length > 0) ++failed;
}

{
  // A controller two million ticks after the last note must not squeeze the
  // notes into the first column: the scale ends with the last note.
  const late = song([...noteC4, 0x81, 0x80, 0x80, 0x00, 0xb0, 0x07, 0x64]);
  const { pictures, columns, rows } = rasterizeRolls([{ notes: readNotes(late), family: "GM" }], 100, 12);
  const drawn = new Set();
  for (let cell = 0; cell < rows * columns; ++cell) if (pictures[0].grid[cell] !== 0) drawn.add(cell % columns);
  const ok = drawn.size > columns / 2;
  console.log(`${ok ? "ok" : "not ok"} - roll: a late controller does not squeeze the notes`);
  if (!ok) {
    console.log(`    the note covers ${drawn.size} of ${columns} columns`);
    ++failed;
  }
}
process.exit(failed === 0 ? 0 : 1);
