// web/roll_data.js
// The piano roll's picture of a song, computed in the worker: readNotes walks
// a Standard MIDI File (bare, after a 128-byte MacBinary header, or in an
// RMID envelope) and collects its notes and the messages that can change a
// part's kind; rasterizeRolls draws the notes of the songs it is given (the
// original and the result) into grids of the same scale, one lane per MIDI
// channel, with each note marked melodic or drum as the song's family takes
// the channel at the note's start (part_kinds.js). The reading forgives what
// a module forgives: running status runs on across meta and exclusive
// events, a track that ends early ends where it ends, and a note left on
// ends with its track.

import { StateEvent, rhythmTimeline } from "./part_kinds.js";

class GrowingInts {
  constructor(ArrayType) {
    this.ArrayType = ArrayType;
    this.array = new ArrayType(1024);
    this.length = 0;
  }
  push(value) {
    if (this.length === this.array.length) {
      const bigger = new this.ArrayType(this.array.length * 2);
      bigger.set(this.array);
      this.array = bigger;
    }
    this.array[this.length++] = value;
  }
  view() {
    return this.array.subarray(0, this.length);
  }
}

function text4(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

function be32(bytes, at) {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

function le32(bytes, at) {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

// Where the SMF starts and ends in `bytes`, or null when there is none.
function findSmf(bytes) {
  if (bytes.length >= 12 && text4(bytes, 0) === "RIFF" && text4(bytes, 8) === "RMID") {
    for (let at = 12; at + 8 <= bytes.length; ) {
      const size = le32(bytes, at + 4);
      if (text4(bytes, at) === "data") return { start: at + 8, end: Math.min(bytes.length, at + 8 + size) };
      at += 8 + size + (size & 1);
    }
    return null;
  }
  for (const start of [0, 128]) {
    if (bytes.length >= start + 14 && text4(bytes, start) === "MThd") return { start, end: bytes.length };
  }
  return null;
}

// The notes of a song: { division, endTick, start, end, key (channel << 7 |
// pitch), events (StateEvent, in song order) }, or null when `bytes` holds no
// Standard MIDI File.
export function readNotes(bytes) {
  const smf = findSmf(bytes);
  if (smf === null) return null;
  const b = bytes;
  const headerLength = be32(b, smf.start + 4);
  const division = (b[smf.start + 12] << 8) | b[smf.start + 13];
  const start = new GrowingInts(Int32Array);
  const end = new GrowingInts(Int32Array);
  const key = new GrowingInts(Uint16Array);
  const events = [];
  let endTick = 0;
  let trackIndex = 0;
  for (let at = smf.start + 8 + headerLength; at + 8 <= smf.end; ) {
    const size = be32(b, at + 4);
    const from = at + 8;
    const to = Math.min(smf.end, from + size);
    if (text4(b, at) === "MTrk") {
      const last = readTrack(b, from, to, trackIndex++, start, end, key, events);
      endTick = Math.max(endTick, last);
    }
    at = from + size;
  }
  // Song order: by tick, then track, then place in the track.
  events.sort((x, y) => x.tick - y.tick || x.track - y.track || x.order - y.order);
  return { division, endTick, start: start.view(), end: end.view(), key: key.view(), events };
}

// Reads one track's events from b[from..to); returns the track's last tick.
function readTrack(b, from, to, trackIndex, start, end, key, events) {
  let p = from;
  let tick = 0;
  let running = 0;
  const open = Array.from({ length: 16 * 128 }, () => []);  // by channel << 7 | pitch: start ticks of the notes sounding
  const varLen = () => {
    let value = 0;
    for (let i = 0; i < 4 && p < to; ++i) {
      const byte = b[p++];
      value = value * 128 + (byte & 0x7f);
      if ((byte & 0x80) === 0) break;
    }
    return value;
  };
  const stateEvent = (kind, channel, value, data = null) => {
    const e = new StateEvent(tick, kind, channel, value, data);
    e.track = trackIndex;
    e.order = events.length;
    events.push(e);
  };
  const noteOff = (k) => {
    const starts = open[k];
    if (starts.length === 0) return;
    start.push(starts.shift());
    end.push(tick);
    key.push(k);
  };
  while (p < to) {
    tick += varLen();
    if (p >= to) break;
    let status = b[p];
    if (status >= 0x80) {
      ++p;
    } else if (running !== 0) {
      status = running;
    } else {
      break;  // a data byte where no running status holds: the track cannot be read on
    }
    if (status < 0xf0) {
      running = status;
      const channel = status & 0x0f;
      const type = status >> 4;
      const first = b[p++] & 0x7f;
      const second = type === 0xc || type === 0xd ? 0 : b[p++] & 0x7f;
      if (p > to) break;
      const k = (channel << 7) | first;
      if (type === 0x9 && second > 0) {
        open[k].push(tick);
      } else if (type === 0x8 || type === 0x9) {
        noteOff(k);
      } else if (type === 0xb && first === 0) {
        stateEvent("bank", channel, second);
      } else if (type === 0xc) {
        stateEvent("program", channel, first);
      }
    } else if (status === 0xf0 || status === 0xf7) {
      const length = varLen();
      if (status === 0xf0) stateEvent("exclusive", -1, 0, b.subarray(p, Math.min(to, p + length)));
      p += length;
    } else if (status === 0xff) {
      const type = b[p++];
      const length = varLen();
      p += length;
      if (type === 0x2f) break;
    } else {
      break;  // no other status byte belongs in a track
    }
  }
  for (let k = 0; k < open.length; ++k) {
    while (open[k].length > 0) noteOff(k);
  }
  return tick;
}

// Draws the songs' notes (each { notes: readNotes(...), family }) into grids
// of `columns` by 16 lanes of `rows`; all share one time scale (up to the end
// of the last note) and, per channel, one pitch range, so that the pictures
// compare. A cell is 0 (empty), 1 (a melodic note sounds) or 2 (a drum note
// starts). Returns per song { grid, lanes: [{ notes, drumNotes }] x16 }, and
// the scale.
export function rasterizeRolls(songs, columns, rows) {
  let endTick = 1;
  const low = new Array(16).fill(127);
  const high = new Array(16).fill(0);
  for (const { notes } of songs) {
    if (notes === null) continue;
    // The time scale ends with the last note: a long silence after it (a
    // controller far behind, a late end of track) would squeeze the notes.
    for (let i = 0; i < notes.end.length; ++i) endTick = Math.max(endTick, notes.end[i] + 1);
    for (let i = 0; i < notes.key.length; ++i) {
      const channel = notes.key[i] >> 7;
      const pitch = notes.key[i] & 0x7f;
      low[channel] = Math.min(low[channel], pitch);
      high[channel] = Math.max(high[channel], pitch);
    }
  }
  for (let c = 0; c < 16; ++c) {  // at least an octave, centred on the notes
    if (high[c] - low[c] < 12) {
      const middle = low[c] <= high[c] ? (low[c] + high[c]) >> 1 : 60;
      low[c] = Math.max(0, middle - 6);
      high[c] = low[c] + 12;
    }
  }
  const pictures = songs.map(({ notes, family }) => {
    const grid = new Uint8Array(16 * rows * columns);
    const lanes = Array.from({ length: 16 }, () => ({ notes: 0, drumNotes: 0 }));
    if (notes === null) return { grid, lanes };
    const timeline = rhythmTimeline(family, notes.events);
    for (let i = 0; i < notes.key.length; ++i) {
      const channel = notes.key[i] >> 7;
      const pitch = notes.key[i] & 0x7f;
      const drum = isRhythmAt(timeline[channel], notes.start[i]);
      const lane = lanes[channel];
      ++lane.notes;
      if (drum) ++lane.drumNotes;
      const row = rows - 1 - Math.floor(((pitch - low[channel]) * rows) / (high[channel] - low[channel] + 1));
      const base = (channel * rows + row) * columns;
      const first = Math.min(columns - 1, Math.floor((notes.start[i] * columns) / endTick));
      const last = drum ? Math.min(columns - 1, first + 1) : Math.min(columns - 1, Math.floor((notes.end[i] * columns) / endTick));
      for (let col = first; col <= last; ++col) {
        if (drum) grid[base + col] = 2;
        else if (grid[base + col] === 0) grid[base + col] = 1;
      }
    }
    return { grid, lanes };
  });
  return { columns, rows, endTick, pictures };
}

// The part kind of a channel at `tick`, from its [tick, rhythm] changes.
function isRhythmAt(changes, tick) {
  let lo = 0;
  let hi = changes.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (changes[mid][0] <= tick) lo = mid;
    else hi = mid - 1;
  }
  return changes[lo][1];
}
