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

// Reads a WebResult and frees it: the output bytes (null when there are
// none) and the parsed JSON.
function takeResult(core, result) {
  const size = core._tonewarp_result_output_size(result);
  const at = core._tonewarp_result_output(result);
  const output = size > 0 ? core.HEAPU8.slice(at, at + size) : null;
  const json = JSON.parse(core.UTF8ToString(core._tonewarp_result_json(result)));
  core._tonewarp_result_free(result);
  return { output, json };
}

// Converts one song under one settings file (its bytes and its name).
// `onProgress(percent)` is called as the song is read. Returns { output,
// report }: output is null unless report.result is "converted".
export function convertSong(core, song, name, settings, settingsName, onProgress = null) {
  const pointers = [copyIn(core, song), textIn(core, name), copyIn(core, settings), textIn(core, settingsName)];
  core.onProgress = onProgress;
  try {
    const result = core._tonewarp_convert(pointers[0], song.length, pointers[1], pointers[2], settings.length,
                                          pointers[3]);
    const { output, json } = takeResult(core, result);
    return { output: json.result === "converted" ? output : null, report: json };
  } finally {
    core.onProgress = null;
    for (const pointer of pointers) core._free(pointer);
  }
}

// The shipped tables: [{ name, source, destination }], by family.
export function shippedTables(core) {
  return takeResult(core, core._tonewarp_library()).json.tables;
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
