// tests/web/song_generator.mjs
// Random Standard MIDI Files for comparing the wasm core with the native
// program: songFor(seed, family) gives a song made for a GS, XG, GM, GM2 or
// maker 42 module, different for every seed and the same for the same seed.
// Each holds what the converter rewrites (resets, rhythm part and part mode
// messages, bank selects and program changes on every channel, drum notes,
// controllers with RPN and NRPN data entry, pedals, tempo and title meta
// events) in the shapes that take care to read: running status across meta
// and exclusive events, note-offs as note-ons of velocity 0, exclusive
// messages in packets (F0 ... then F7 ...), delta times at the edges of their
// byte lengths, chunks that are no track, format 0 and 1, and now and then an
// RMID envelope, a track that breaks off, or bytes that are no song at all.
// A `plain` song keeps to the standard in all of this.

export const families = ["GS", "XG", "GM", "maker 42", "GM2"];

// A small, fast generator with a 32-bit state (mulberry32).
export class Random {
  constructor(seed) {
    this.state = seed >>> 0;
  }
  next() {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  below(n) {
    return Math.floor(this.next() * n);
  }
  pick(list) {
    return list[this.below(list.length)];
  }
  chance(p) {
    return this.next() < p;
  }
}

export function varLen(value) {
  const bytes = [value & 0x7f];
  while ((value = Math.floor(value / 128)) > 0) bytes.unshift(0x80 | (value & 0x7f));
  return bytes;
}

function be(value, length) {
  const bytes = [];
  for (let i = length - 1; i >= 0; --i) bytes.push((value >>> (8 * i)) & 0xff);
  return bytes;
}

function ascii(text) {
  return [...text].map((c) => c.charCodeAt(0));
}

function chunk(id, body) {
  return [...ascii(id), ...be(body.length, 4), ...body];
}

// A RIFF chunk: its length little-endian, its body padded to an even length.
function riffChunk(id, body) {
  const n = body.length;
  return [...ascii(id), n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, n >>> 24, ...body, ...(n % 2 === 1 ? [0] : [])];
}

function gsChecksum(bytes) {
  return (128 - (bytes.reduce((a, b) => a + b, 0) % 128)) % 128;
}

// A GS data set message (F0 41 10 42 12 a1 a2 a3 value sum F7) as an event body.
function gsDataSet(address, value) {
  const data = [...address, value];
  return [0xf0, ...varLen(data.length + 6), 0x41, 0x10, 0x42, 0x12, ...data, gsChecksum(data), 0xf7];
}

function exclusive(body) {
  return [0xf0, ...varLen(body.length), ...body];
}

const resets = {
  gs: gsDataSet([0x40, 0x00, 0x7f], 0x00),
  gm: exclusive([0x7e, 0x7f, 0x09, 0x01, 0xf7]),
  gm2: exclusive([0x7e, 0x7f, 0x09, 0x03, 0xf7]),
  xg: exclusive([0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7]),
  korg: exclusive([0x42, 0x30, 0x36, 0x4e, 0x00, 0x00, 0xf7]),
};

// Bank selects a song of each family uses: [msb, lsb] for melodic parts and
// rhythm parts; values outside every table come too, now and then.
const banks = {
  GS: { melodic: [[0, 0], [8, 0], [16, 0], [1, 0], [8, 1], [24, 2], [126, 0], [127, 0]], rhythm: [[0, 0]] },
  XG: { melodic: [[0, 0], [0, 1], [0, 32], [0, 64], [64, 0], [0, 3]], rhythm: [[127, 0], [126, 0]] },
  GM: { melodic: [[0, 0]], rhythm: [[0, 0]] },
  "maker 42": { melodic: [[56, 0], [0, 0], [81, 0], [82, 0]], rhythm: [[62, 0], [61, 0]] },
  // General MIDI level 2: 121 and its variations for tones, 120 for kits, on any channel.
  GM2: { melodic: [[121, 0], [121, 1], [121, 2], [121, 3], [0, 0]], rhythm: [[120, 0]] },
};
const kits = [0, 1, 8, 16, 24, 25, 26, 32, 40, 48, 56, 127];

// One track's events as [tick, bytes] pairs; written in tick order with
// running status where the status repeats (and, unless `plain`, now and then
// across a meta or exclusive event, as some sequencers write it although the
// standard ends running status there).
function writeTrack(rng, events, { cut = false, plain = false } = {}) {
  events.sort((a, b) => a[0] - b[0]);
  const out = [];
  let now = 0;
  let running = 0;
  for (const [tick, bytes] of events) {
    out.push(...varLen(tick - now));
    now = tick;
    const status = bytes[0];
    if (status < 0xf0) {
      out.push(...(status === running ? bytes.slice(1) : bytes));
      running = status;
    } else {
      out.push(...bytes);
      if (plain || rng.chance(0.5)) running = 0;
    }
  }
  out.push(0x00, 0xff, 0x2f, 0x00);
  if (cut) return out.slice(0, Math.max(1, out.length - 1 - rng.below(Math.min(out.length, 40))));
  return out;
}

function conductor(rng, family, ticksPerBar, bars, plain) {
  const events = [];
  const title = rng.pick(["Song", "Test", "Nocturne", "\x83e\x83X\x83g"]);  // the last: Shift_JIS bytes
  events.push([0, [0xff, 0x03, ...varLen(title.length), ...[...title].map((c) => c.charCodeAt(0) & 0xff)]]);
  events.push([0, [0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08]]);
  for (let bar = 0; bar < bars; bar += 1 + rng.below(8)) {
    const tempo = 300000 + rng.below(700000);
    events.push([bar * ticksPerBar, [0xff, 0x51, 0x03, ...be(tempo, 3)]]);
  }
  const reset = { GS: ["gs"], XG: ["gm", "xg"], GM: ["gm"], GM2: ["gm2"], "maker 42": ["korg"] }[family];
  if (plain || !rng.chance(0.15)) reset.forEach((name, i) => events.push([i, resets[name]]));
  if (!plain && rng.chance(0.2)) events.push([1, resets[rng.pick(Object.keys(resets))]]);  // a reset of another kind
  if (family === "GS" && rng.chance(0.5)) {
    events.push([4, gsDataSet([0x40, 0x01, 0x10], rng.below(128))]);  // voice reserve, one value
  }
  if (!plain && rng.chance(0.2)) {  // an exclusive message in two packets (maker 43's, whatever the family)
    events.push([8, [0xf0, 0x03, 0x43, 0x10, 0x4c]]);
    events.push([9, [0xf7, 0x04, 0x02, 0x01, 0x40, 0xf7]]);
  }
  return events;
}

function partTrack(rng, family, channel, rhythm, ticksPerBar, bars) {
  const events = [];
  const status = (kind) => kind | channel;
  const at = (bar, offset) => bar * ticksPerBar + offset;
  events.push([0, [0xff, 0x03, 0x04, 0x50, 0x61, 0x72, 0x74]]);
  if (rng.chance(0.3)) events.push([0, [0xff, 0x21, 0x01, channel]]);  // MIDI port prefix
  // Pitch bend sensitivity by RPN, a vibrato NRPN, the part controllers.
  events.push([2, [status(0xb0), 101, 0]], [2, [status(0xb0), 100, 0]], [2, [status(0xb0), 6, 2 + rng.below(22)]]);
  if (rng.chance(0.5)) {
    events.push([3, [status(0xb0), 99, 1]], [3, [status(0xb0), 98, 8]], [3, [status(0xb0), 6, rng.below(128)]]);
  }
  for (const controller of [7, 10, 91, 93]) events.push([4, [status(0xb0), controller, rng.below(128)]]);
  if (rhythm && channel !== 9) {
    if (family === "GS") {
      const block = channel < 9 ? channel + 1 : channel;
      events.push([5, gsDataSet([0x40, 0x10 | block, 0x15], 1 + rng.below(2))]);
    } else if (family === "XG") {
      events.push([5, exclusive([0x43, 0x10, 0x4c, 0x08, channel, 0x07, 1 + rng.below(3), 0xf7])]);
    }
  }
  const selections = banks[family][rhythm ? "rhythm" : "melodic"];
  for (let bar = 0; bar < bars; ++bar) {
    if (bar % (1 + rng.below(6)) === 0 || bar === 0) {
      const [msb, lsb] = rng.chance(0.1) ? [rng.below(128), rng.below(128)] : rng.pick(selections);
      const program = rhythm ? rng.pick(kits) : rng.below(128);
      if (!rng.chance(0.15)) events.push([at(bar, 0), [status(0xb0), 0, msb]]);
      if (rng.chance(0.8)) events.push([at(bar, 0), [status(0xb0), 32, lsb]]);
      if (!(bar === 0 && rhythm && rng.chance(0.3))) events.push([at(bar, 1), [status(0xc0), program]]);
    }
    const notes = 2 + rng.below(10);
    for (let n = 0; n < notes; ++n) {
      const start = at(bar, 2 + rng.below(ticksPerBar - 4));
      const pitch = rhythm ? 27 + rng.below(61) : 24 + rng.below(84);
      const length = 1 + rng.below(ticksPerBar);
      events.push([start, [status(0x90), pitch, 1 + rng.below(127)]]);
      const off = rng.chance(0.5) ? [status(0x90), pitch, 0] : [status(0x80), pitch, rng.below(128)];
      events.push([start + length, off]);
    }
    if (rng.chance(0.3)) {  // the pedal, down and up
      events.push([at(bar, 3), [status(0xb0), 64, 127]], [at(bar, ticksPerBar - 2), [status(0xb0), 64, 0]]);
    }
    if (rng.chance(0.3)) events.push([at(bar, 5), [status(0xe0), rng.below(128), rng.below(128)]]);
    if (rng.chance(0.2)) events.push([at(bar, 6), [status(0xd0), rng.below(128)]]);
    if (rng.chance(0.1)) events.push([at(bar, 7), [status(0xa0), 60, rng.below(128)]]);
    if (rng.chance(0.3)) events.push([at(bar, 8), [status(0xb0), rng.pick([1, 11, 71, 74, 120, 121, 123]), rng.below(128)]]);
    if (rng.chance(0.05)) events.push([at(bar, 9), [0xff, 0x01, 0x03, 0x61, 0x62, 0x63]]);
  }
  // A long pause before the last event: delta times of 2, 3 and 4 bytes.
  if (rng.chance(0.2)) events.push([at(bars, rng.pick([0x7f, 0x80, 0x3fff, 0x4000, 0x1fffff, 0x200000])), [status(0xb0), 7, 100]]);
  return events;
}

// A song made for `family`, different for every seed. With `plain`, a song
// as most are: format 1, its family's reset first, no other reset, every
// track whole, running status only where the standard has it, no envelope,
// no chunk that is no track, no exclusive message of another family.
export function songFor(seed, family, { plain = false } = {}) {
  const rng = new Random(seed);
  const division = rng.pick([48, 96, 120, 480]);
  const ticksPerBar = division * 4;
  const bars = 2 + rng.below(10);
  const partCount = 1 + rng.below(8);
  const channels = [9, ...[0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15].sort(() => rng.next() - 0.5)];
  const tracks = [conductor(rng, family, ticksPerBar, bars, plain)];
  for (let p = 0; p < partCount; ++p) {
    const channel = channels[p];
    const rhythm = channel === 9 || (family !== "GM" && rng.chance(0.1));
    tracks.push(partTrack(rng, family, channel, rhythm, ticksPerBar, bars));
  }
  if (!plain && rng.chance(0.15)) tracks.push(partTrack(rng, family, channels[0], true, ticksPerBar, bars));  // a shared channel
  const format0 = !plain && rng.chance(0.2);
  const cutLast = !plain && rng.chance(0.08);
  const bodies = format0 ? [writeTrack(rng, tracks.flat(), { cut: cutLast })]
    : tracks.map((events, i) => writeTrack(rng, events, { cut: cutLast && i === tracks.length - 1, plain }));
  let bytes = chunk("MThd", [...be(format0 ? 0 : 1, 2), ...be(bodies.length, 2), ...be(division, 2)]);
  bodies.forEach((body, i) => {
    if (i === 1 && !plain && rng.chance(0.1)) bytes.push(...chunk("XFIH", [1, 2, 3, 4]));  // a chunk that is no track
    bytes.push(...chunk("MTrk", body));
  });
  if (cutLast) {
    // The last track's chunk length still counts the bytes cut off.
    const last = bodies[bodies.length - 1];
    bytes.splice(bytes.length - last.length - 4, 4, ...be(last.length + 7, 4));
  }
  if (!plain && rng.chance(0.08)) bytes = riffChunk("RIFF", [...ascii("RMID"), ...riffChunk("data", bytes)]);
  return Uint8Array.from(bytes);
}

// Bytes that are no song: text, noise, nothing, or a header and noise (which
// the converter copies as far as it reads as a song).
export function notASong(seed) {
  const rng = new Random(seed);
  const noise = (n) => Array.from({ length: n }, () => rng.below(256));
  switch (seed % 5) {
    case 0:
      return new TextEncoder().encode("This is a text file, not a song.\n");
    case 1:
      return Uint8Array.from(noise(300).map((b) => (b === 0x4d ? 0 : b)));  // no "M" anywhere
    case 2:
      return new Uint8Array(0);
    case 3:
      return Uint8Array.from([0x4d, 0x54, 0x68, 0x64, 0x00, 0x00]);
    default:
      return Uint8Array.from([0x4d, 0x54, 0x68, 0x64, ...noise(200)]);
  }
}
