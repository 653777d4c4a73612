// web/core_calls.js
// The calls into the wasm core (tonewarp_core.js, built from web/entry.cpp),
// for the page's worker and for the tests under Node. Each call copies its
// bytes into the core's heap, calls the entry, copies the answer out and
// frees everything it took, so that nothing is left behind in the heap from
// one song to the next. The core is whatever createTonewarpCore() resolved to.

const encoder = new TextEncoder();

// Copies `bytes` (a Uint8Array) into the heap; the pointer is freed by the caller.
function copyIn(core, bytes) {
  const pointer = core._malloc(Math.max(1, bytes.length));
  core.HEAPU8.set(bytes, pointer);
  return pointer;
}

function textIn(core, text) {
  const bytes = encoder.encode(text);
  const withEnd = new Uint8Array(bytes.length + 1);
  withEnd.set(bytes);
  return copyIn(core, withEnd);
}

// The notes `which` (0 before, 1 after) of a WebResult, copied out:
// { start, end (ticks, Float64Array), key (Uint16Array: channel << 7 |
// pitch, plus rhythmNote for a note of a rhythm part) } in the order of
// their note-ons (web/song_notes.h).
export const rhythmNote = 0x800;
function notesOf(core, result, which) {
  const count = core._tonewarp_result_note_count(result, which);
  const doubles = (at) => new Float64Array(core.HEAPF64.buffer, at, count).slice();
  return {
    start: doubles(core._tonewarp_result_note_starts(result, which)),
    end: doubles(core._tonewarp_result_note_ends(result, which)),
    key: new Uint16Array(core.HEAPU16.buffer, core._tonewarp_result_note_keys(result, which), count).slice(),
  };
}

// Reads a WebResult and frees it: the output bytes (null when there are
// none), the parsed JSON and, with `notes`, the notes before and after.
function takeResult(core, result, notes = false) {
  try {
    const size = core._tonewarp_result_output_size(result);
    const at = core._tonewarp_result_output(result);
    const output = size > 0 ? core.HEAPU8.slice(at, at + size) : null;
    const json = JSON.parse(core.UTF8ToString(core._tonewarp_result_json(result)));
    return { output, json, notes: notes ? [notesOf(core, result, 0), notesOf(core, result, 1)] : null };
  } finally {
    core._tonewarp_result_free(result);
  }
}

// Converts one song under one settings file (its bytes and its name).
// `onProgress(percent)` is called as the song is read. Returns { output,
// report, notes }: output is null unless report.result is "converted"; with
// `withNotes`, notes is [before, after] (after empty when not converted):
// the song as the conversion read it, and its result read as a song of the
// destination.
export function convertSong(core, song, name, settings, settingsName, onProgress = null, withNotes = false) {
  const pointers = [copyIn(core, song), textIn(core, name), copyIn(core, settings), textIn(core, settingsName)];
  core.onProgress = onProgress;
  try {
    const result = core._tonewarp_convert(pointers[0], song.length, pointers[1], pointers[2], settings.length,
                                          pointers[3], withNotes ? 1 : 0);
    const { output, json, notes } = takeResult(core, result, withNotes);
    return { output: json.result === "converted" ? output : null, report: json, notes };
  } finally {
    core.onProgress = null;
    for (const pointer of pointers) core._free(pointer);
  }
}

// The notes of a song read as made for `family` (a family name of the
// page's: "GS", "XG", ...), as the converter reads a song of that family.
export function songNotes(core, song, family) {
  const pointers = [copyIn(core, song), textIn(core, family)];
  try {
    return takeResult(core, core._tonewarp_notes(pointers[0], song.length, pointers[1]), true).notes[0];
  } finally {
    for (const pointer of pointers) core._free(pointer);
  }
}

// The shipped library: { tables: [{ name, source, destination }],
// destinations, sources (family names), plans: [{ source, destination,
// kind: "table" | "unchanged" | "none", name }], evidence_kinds: [{ code,
// text }] }.
export function shippedLibrary(core) {
  return takeResult(core, core._tonewarp_library()).json;
}

// What a song was made for: { family, families, evidence, result }.
export function identifySong(core, song) {
  const pointer = copyIn(core, song);
  try {
    return takeResult(core, core._tonewarp_identify(pointer, song.length)).json;
  } finally {
    core._free(pointer);
  }
}
