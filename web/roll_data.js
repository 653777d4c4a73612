// web/roll_data.js
// The piano roll's picture of songs, computed in the worker: rasterizeRolls
// draws the notes the core read from each song (the original and the
// result; core_calls.js, web/song_notes.h), each already marked melodic or
// drum as the converter takes its channel where the note starts, into grids
// of the same scale, one lane per MIDI channel.

import { rhythmNote } from "./core_calls.js";

// Draws the songs' notes (each { start, end, key } or null for no song)
// into grids of `columns` by 16 lanes of `rows`; all share one time scale (up
// to the end of the last note) and, per channel, one pitch range, so that
// the pictures compare. A cell is 0 (empty), 1 (a melodic note sounds) or 2
// (a drum note starts). Returns per song { grid, lanes: [{ notes, drumNotes }]
// x16 }, and the scale.
export function rasterizeRolls(songs, columns, rows) {
  let endTick = 1;
  const low = new Array(16).fill(127);
  const high = new Array(16).fill(0);
  for (const notes of songs) {
    if (notes === null) continue;
    // The time scale ends with the last note: a long silence after it (a
    // controller far behind, a late end of track) would squeeze the notes.
    for (let i = 0; i < notes.end.length; ++i) endTick = Math.max(endTick, notes.end[i] + 1);
    for (let i = 0; i < notes.key.length; ++i) {
      const channel = (notes.key[i] >> 7) & 15;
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
  const pictures = songs.map((notes) => {
    const grid = new Uint8Array(16 * rows * columns);
    const lanes = Array.from({ length: 16 }, () => ({ notes: 0, drumNotes: 0 }));
    if (notes === null) return { grid, lanes };
    for (let i = 0; i < notes.key.length; ++i) {
      const channel = (notes.key[i] >> 7) & 15;
      const pitch = notes.key[i] & 0x7f;
      const drum = (notes.key[i] & rhythmNote) !== 0;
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
