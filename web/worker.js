// web/worker.js
// The page's worker: it holds the wasm core and the shipped settings library,
// and does all the heavy work, so that the page never waits on it: it reads
// what each song was made for, converts it, draws its piano rolls before and
// after from the notes the core read (as the converter reads them), and
// packs the results into one zip. The build puts the core's script
// (which defines createTonewarpCore) in front of this one, in one classic
// worker script that the page starts from a Blob, from file:// as well.
//
// Messages in, each answered by one message with the same id (a conversion
// sends "progress" messages before its answer):
//   { type: "identify", id, bytes }
//   { type: "convert", id, name, bytes, table: { name, bytes? } | null, source }
//     (table.bytes absent: the shipped table of that name; table null: the
//     song is already made for the destination and stays as it is; source:
//     the family its rolls are read by when no conversion read it)
//   { type: "zip", id, files: [{ name, bytes }] }
// and one "ready" message, with the core's library (core_calls.js
// shippedLibrary, its tables those packed into the page), once the core runs.

import { zipSync } from "fflate";
import { library } from "tonewarp:library";
import { convertSong, identifySong, shippedLibrary, songNotes } from "./core_calls.js";
import { rasterizeRolls } from "./roll_data.js";

const rollColumns = 600;
const rollRows = 12;
const encoder = new TextEncoder();

// The core, made again if a call aborts it (memory that runs out).
class CoreHolder {
  constructor() {
    this.core = createTonewarpCore();
  }
  async call(work) {
    const core = await this.core;
    try {
      return work(core);
    } catch (error) {
      this.core = createTonewarpCore();
      throw error;
    }
  }
}

const holder = new CoreHolder();

function failed(error) {
  const outOfMemory = error instanceof RangeError || /memory/i.test(String(error && error.message));
  return { result: outOfMemory ? "out_of_memory" : "core_failed", message: String(error && error.message) };
}

async function identify({ bytes }) {
  try {
    return { identity: await holder.call((core) => identifySong(core, bytes)) };
  } catch (error) {
    return { identity: { family: "unknown", evidence: [], ...failed(error) } };
  }
}

async function convert({ id, name, bytes, table, source }) {
  const started = performance.now();
  let output = null;
  let report;
  let notes = null;
  if (table === null) {
    output = bytes.slice();
    report = { result: "unchanged" };
  } else {
    const settings = table.bytes ?? encoder.encode(library[table.name]);
    const progress = (percent) => postMessage({ type: "progress", id, percent });
    try {
      ({ output, report, notes } = await holder.call((core) =>
        convertSong(core, bytes, name, settings, table.name, progress, true)));
    } catch (error) {
      report = failed(error);
    }
  }
  const converted = performance.now();
  // A song left as it is, or one the conversion did not read to its end:
  // both pictures from the song as made for its family.
  if (output === null || notes === null) {
    const before = await holder.call((core) => songNotes(core, bytes, source)).catch(() => null);
    notes = [before, output === null ? null : before];
  }
  const rolls = rasterizeRolls(notes, rollColumns, rollRows);
  const transfer = rolls.pictures.map((picture) => picture.grid.buffer);
  if (output !== null) transfer.push(output.buffer);
  // How long the conversion and the piano rolls took, in ms (for the benchmark).
  const timings = { convert: converted - started, rolls: performance.now() - converted };
  return [{ output, report, rolls, timings }, transfer];
}

function zip({ files }) {
  const tree = {};
  for (const { name, bytes } of files) tree[name] = bytes;
  const bytes = zipSync(tree, { level: 6 });
  return [{ bytes }, [bytes.buffer]];
}

const handlers = {
  identify: async (message) => [await identify(message), []],
  convert,
  zip: async (message) => zip(message),
};

// One message at a time, in the order they came: the page's progress bar
// counts them off.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const message = event.data;
  queue = queue
    .then(async () => {
      const [answer, transfer] = await handlers[message.type](message);
      postMessage({ type: message.type, id: message.id, ...answer }, transfer);
    })
    .catch((error) => postMessage({ type: message.type, id: message.id, error: String(error) }));
};

// The core's library, its tables those packed into the page.
holder.core.then((core) => {
  const shipped = shippedLibrary(core);
  const packed = (name) => library[name] !== undefined;
  const tables = shipped.tables.filter((table) => packed(table.name));
  const plans = shipped.plans.map((plan) => (plan.kind === "table" && !packed(plan.name) ? { ...plan, kind: "none" } : plan));
  postMessage({ type: "ready", library: { ...shipped, tables, plans } });
});
