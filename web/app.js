// web/app.js
// The page: songs come in (dropped or picked), the worker tells what each was
// made for, the user chooses the destination once (or a settings file of
// their own), and the songs are converted one after the other in the worker
// while a progress bar counts them; each song then shows its change report
// and its piano rolls before and after, and its result can be downloaded
// under its own name, or all of them as one zip. The worker's script comes
// with the page as text (the build puts it there) and runs from a Blob, so
// that the page works opened from disk as well as from a server.

import workerSource from "tonewarp:worker-source";
import { filesOfDrop, filesOfPicker, uniqueNames } from "./files.js";
import { evidenceTextOf, languageOf, textOf } from "./i18n.js";
import { Listening } from "./listen.js";
import { reportView } from "./report_view.js";
import { describeRoll, drawRoll, lanesShown, rollHeight } from "./roll_view.js";
import { TablePlans } from "./tables.js";

const language = languageOf(location, navigator);
const t = (key, ...args) => textOf(language, key, ...args);
const $ = (id) => document.getElementById(id);
// Up to this many songs show their change reports and piano rolls open after a conversion.
const detailsOpenUpTo = 12;
// A piano roll is drawn again whenever its width changes (its details
// opened, the window resized); each canvas keeps its drawing as `redraw`.
const rollResizes = new ResizeObserver((entries) => {
  for (const entry of entries) entry.target.redraw?.();
});

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value !== false && value !== null && value !== undefined) node.setAttribute(name, value === true ? "" : value);
  }
  for (const child of children) node.append(child);
  return node;
}

// The worker, with one promise per request.
class CoreWorker {
  constructor(source) {
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    this.worker = new Worker(url);
    this.pending = new Map();
    this.nextId = 1;
    this.onProgress = () => {};
    this.ready = new Promise((resolve, reject) => {
      this.worker.onerror = (event) => reject(new Error(event.message));
      this.worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === "ready") return resolve(message.library);
        if (message.type === "progress") return this.onProgress(message.id, message.percent);
        const pending = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error !== undefined) pending.reject(new Error(message.error));
        else pending.resolve(message);
      };
    });
  }
  request(message, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ ...message, id }, transfer);
    });
  }
}

// One song of the list: its bytes, what it was made for, and its result.
class Song {
  constructor(id, path, bytes) {
    this.id = id;
    this.path = path;
    this.name = path.slice(path.lastIndexOf("/") + 1);
    this.bytes = bytes;
    this.identity = null;
    this.source = null;  // the family it is converted from: detected, or chosen
    this.result = null;  // { status, output, report, rolls, message, plan }
    this.view = null;
  }
}

class Page {
  constructor(worker) {
    this.worker = worker;
    this.plans = null;  // TablePlans, once the core runs
    this.songs = [];
    this.nextSongId = 1;
    this.destination = "GS";
    this.settings = null;  // the user's own: { name, bytes }
    this.busy = false;
    this.listening = new Listening(() => this.showPlaying());
    worker.onProgress = (requestId, percent) => this.showProgress(requestId, percent);
  }

  start(library) {
    this.plans = new TablePlans(library);
    this.renderDestinations();
    this.bindInputs();
    this.refresh();
    $("progress-text").textContent = t("ready");
    document.body.dataset.readyMs = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
  }

  renderDestinations() {
    const box = $("destinations");
    for (const family of this.plans.destinations) {
      const id = `destination-${family}`;
      const input = element("input", { type: "radio", name: "destination", id, value: family,
                                       checked: family === this.destination });
      input.addEventListener("change", () => {
        this.destination = family;
        this.forgetResults();
      });
      box.append(element("span", { class: "choice" }, input, element("label", { for: id }, familyLabel(family))));
    }
  }

  bindInputs() {
    $("pick-files").addEventListener("click", () => $("files-input").click());
    $("pick-folder").addEventListener("click", () => $("folder-input").click());
    $("pick-settings").addEventListener("click", () => $("settings-input").click());
    for (const id of ["files-input", "folder-input"]) {
      $(id).addEventListener("change", (event) => {
        this.addSongs(filesOfPicker(event.target.files));
        event.target.value = "";
      });
    }
    $("settings-input").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file === undefined) return;
      this.settings = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
      this.forgetResults();
    });
    $("drop-settings").addEventListener("click", () => {
      this.settings = null;
      this.forgetResults();
      $("pick-settings").focus();
    });
    $("clear-songs").addEventListener("click", () => {
      if (this.busy) return;
      this.songs = [];
      for (const canvas of $("songs").querySelectorAll("canvas")) rollResizes.unobserve(canvas);
      $("songs").replaceChildren();
      $("picked").textContent = "";
      this.refresh();
    });
    const drop = $("drop");
    for (const type of ["dragenter", "dragover"]) {
      document.addEventListener(type, (event) => {
        event.preventDefault();
        drop.classList.add("dragging");
      });
    }
    document.addEventListener("dragleave", (event) => {
      if (event.relatedTarget === null) drop.classList.remove("dragging");
    });
    document.addEventListener("drop", async (event) => {
      event.preventDefault();
      drop.classList.remove("dragging");
      // While songs are converted the list stays as it is.
      if (this.busy) {
        $("picked").textContent = t("waitToAdd");
        return;
      }
      this.addSongs(await filesOfDrop(event.dataTransfer));
    });
    $("pick-bank").addEventListener("click", () => $("bank-input").click());
    $("bank-input").addEventListener("change", (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file !== undefined) this.chooseBank(file);
    });
    $("stop").addEventListener("click", () => {
      this.listening.stop();
      this.showPlaying();
      $("pick-bank").focus();
    });
    $("convert").addEventListener("click", () => this.convertAll());
    $("download-all").addEventListener("click", () => this.downloadAll());
  }

  async addSongs({ songs, leftOut }) {
    $("picked").textContent = leftOut === 0 ? "" : leftOut === 1 ? t("leftOutOne") : t("leftOut", leftOut);
    const added = [];
    for (const { file, path } of songs) {
      const song = new Song(this.nextSongId++, path, new Uint8Array(await file.arrayBuffer()));
      this.songs.push(song);
      this.renderSong(song);
      added.push(song);
    }
    this.refresh();
    for (const song of added) {
      const answer = await this.worker.request({ type: "identify", bytes: song.bytes });
      song.identity = answer.identity;
      song.source = this.plans.sources.includes(song.identity.family) ? song.identity.family : null;
      this.renderSong(song);
    }
    this.refresh();
  }

  // Results made under other choices are dropped, and every song shows its
  // table under the new ones.
  forgetResults() {
    for (const song of this.songs) {
      if (song.result !== null && song.result.status !== "unreadable") song.result = null;
      this.renderSong(song);
    }
    this.refresh();
  }

  // What converts `song` now: { kind: "own" | "table" | "unchanged" | "none" | "choose", name? }.
  planOf(song) {
    if (song.identity !== null && song.identity.result !== "converted") return { kind: "unreadable" };
    if (this.settings !== null) return { kind: "own", name: this.settings.name, settings: this.settings };
    if (song.source === null) return { kind: "choose" };
    return { ...this.plans.planFor(song.source, this.destination), destination: this.destination };
  }

  // Whether two plans convert a song the same way: a result made under one
  // holds under the other.
  static samePlan(a, b) {
    return a.kind === b.kind && a.name === b.name && a.destination === b.destination && a.settings === b.settings;
  }

  refresh() {
    const count = this.songs.length;
    $("no-songs").hidden = count > 0;
    $("songs-count").textContent = count > 0 ? `(${t("songsCount", count)})` : "";
    $("convert").disabled = this.busy || count === 0 || this.songs.some((s) => s.identity === null);
    $("download-all").disabled = this.busy || !this.songs.some((s) => s.result?.output);
    $("clear-songs").disabled = this.busy || count === 0;
    // While songs are converted (or zipped) nothing that changes a plan can be used.
    for (const id of ["pick-files", "pick-folder", "pick-settings", "drop-settings"]) $(id).disabled = this.busy;
    $("drop").classList.toggle("busy", this.busy);
    const own = this.settings !== null;
    $("drop-settings").hidden = !own;
    $("settings-note").textContent = own ? t("usingSettings", this.settings.name) : t("usingShipped");
    for (const input of document.querySelectorAll("#destinations input")) input.disabled = own || this.busy;
    for (const song of this.songs) {
      const select = song.view?.querySelector("select.source");
      if (select) select.disabled = this.sourceLocked(song);
    }
  }

  // Whether what `song` was made for cannot be chosen now.
  sourceLocked(song) {
    return this.busy || this.settings !== null || song.identity === null || song.identity.result !== "converted";
  }

  async convertAll() {
    this.busy = true;
    this.refresh();
    const todo = this.songs.filter((s) => s.result === null);
    let converted = 0;
    let notConverted = 0;
    for (let i = 0; i < todo.length; ++i) {
      const song = todo[i];
      this.progress = { index: i, total: todo.length, song };
      this.showProgress(null, 0);
      song.result = { status: "converting" };
      this.renderSong(song);
      const result = await this.convertOne(song);
      // A result made under a plan that has changed since is not the song's.
      song.result = Page.samePlan(result.plan, this.planOf(song)) ? result : null;
      if (song.result?.output) ++converted;
      else ++notConverted;
      this.renderSong(song, todo.length <= detailsOpenUpTo);
    }
    notConverted += this.songs.filter((s) => !todo.includes(s) && !s.result?.output).length;
    converted += this.songs.filter((s) => !todo.includes(s) && s.result?.output).length;
    this.busy = false;
    this.progress = null;
    $("progress").value = 100;
    $("progress-text").textContent = t("progressDone", converted, notConverted);
    this.refresh();
  }

  async convertOne(song) {
    const plan = this.planOf(song);
    switch (plan.kind) {
      case "unreadable":
        return { status: "unreadable", message: t("notASong", song.path), plan };
      case "choose":
        return { status: "skipped", message: t("skippedChoose", song.path), plan };
      case "none":
        return { status: "skipped", message: t("skippedNone", song.path, familyShort(song.source), familyShort(this.destination)), plan };
    }
    const table =
      plan.kind === "own" ? { name: this.settings.name, bytes: this.settings.bytes }
      : plan.kind === "table" ? { name: plan.name }
      : null;
    const answer = await this.worker
      .request({ type: "convert", name: song.name, bytes: song.bytes, table, source: song.source ?? "GM" })
      .catch((error) => ({ report: { result: "core_failed", message: error.message }, output: null }));
    const report = answer.report;
    const result = { output: answer.output, report, rolls: answer.rolls, plan, timings: answer.timings };
    if (report.result === "unchanged") return { ...result, status: "unchanged" };
    if (report.result === "converted") return { ...result, status: "converted" };
    return { ...result, status: "failed", message: this.failureText(report, song, table) };
  }

  failureText(report, song, table) {
    switch (report.result) {
      case "no_header_chunk": return t("failNoHeader", song.path);
      case "bad_midi_file": return t("failBadMidi", song.path);
      case "nothing_to_convert": return t("failNothing", song.path);
      case "settings_unreadable": return t("failSettings", table.name);
      case "out_of_memory": return t("failMemory", song.path);
      default: return t("failOther", song.path, report.message ?? report.result);
    }
  }

  showProgress(requestId, percent) {
    if (!this.progress) return;
    const { index, total, song } = this.progress;
    $("progress").value = ((index + percent / 100) / total) * 100;
    $("progress-text").textContent = t("progressConverting", index + 1, total, song.path, percent);
  }

  async chooseBank(file) {
    $("bank-note").textContent = t("bankLoading", file.name);
    $("pick-bank").disabled = true;
    try {
      await this.listening.chooseBank(new Uint8Array(await file.arrayBuffer()), file.name);
      $("bank-note").textContent = t("bankReady", file.name);
      for (const song of this.songs) this.renderSong(song);
    } catch (error) {
      $("bank-note").textContent = t("bankFailed", file.name, error.message);
    } finally {
      $("pick-bank").disabled = false;
    }
  }

  // The buttons that play a song before and after, when a sound bank is there.
  listenOf(song) {
    const box = element("p", { class: "listen" });
    const playing = this.listening.position();
    const button = (which, bytes) => {
      const key = `${song.id}-${which}`;
      const node = element("button", { type: "button", class: `play ${which}` }, playLabel(which, playing?.key === key));
      node.addEventListener("click", async () => {
        if (this.listening.position()?.key === key) {
          this.listening.stop();
        } else {
          await this.listening.play(bytes, key, song.path);
          this.playingText = t(which === "original" ? "playingOriginal" : "playingResult", song.path);
        }
        this.showPlaying();
        song.view.querySelector(`button.play.${which}`)?.focus();
      });
      return node;
    };
    box.append(button("original", song.bytes));
    if (song.result?.output) box.append(" ", button("result", song.result.output));
    box.append(" ", element("span", { class: "play-time" }));
    return box;
  }

  // The state of the playing song, in the listening section and on the songs'
  // buttons; kept up to date while a song plays.
  showPlaying() {
    const playing = this.listening.position();
    $("stop").hidden = playing === null;
    const failure = this.listening.failure;
    $("bank-note").textContent = playing !== null ? this.playingText
      : failure !== null ? t("playFailed", failure.label, failure.message)
      : this.listening.ready ? t("bankReady", this.listening.bankName) : $("bank-note").textContent;
    for (const song of this.songs) {
      if (song.view === null) continue;
      for (const node of song.view.querySelectorAll("button.play")) {
        const which = node.classList.contains("original") ? "original" : "result";
        node.textContent = playLabel(which, playing?.key === `${song.id}-${which}`);
      }
      const time = song.view.querySelector(".play-time");
      if (time !== null) {
        const mine = playing !== null && playing.key.startsWith(`${song.id}-`);
        time.textContent = mine ? `${clock(playing.time)} / ${clock(playing.duration)}` : "";
      }
    }
    clearTimeout(this.playTimer);
    if (playing !== null) this.playTimer = setTimeout(() => this.showPlaying(), 250);
  }

  // The song's list item, made or brought up to date; with `openDetails`
  // its change report and piano rolls are shown open.
  renderSong(song, openDetails = false) {
    const id = `song-${song.id}`;
    const heading = element("h3", { id: `${id}-name` }, song.path);
    const size = element("span", { class: "size" }, sizeText(song.bytes.length));
    const status = element("span", { class: `status ${song.result?.status ?? "waiting"}` }, this.statusText(song));
    const item = element("li", { class: "song", id, "aria-labelledby": `${id}-name` },
                         element("div", { class: "song-head" }, heading, size, status));
    item.append(this.factsOf(song));
    if (song.result?.timings) {
      item.dataset.convertMs = song.result.timings.convert.toFixed(1);
      item.dataset.rollsMs = song.result.timings.rolls.toFixed(1);
    }
    const result = song.result;
    if (result?.message) item.append(element("p", { class: "message", role: "alert" }, result.message));
    const readable = song.identity !== null && song.identity.result === "converted";
    if (this.listening.ready && readable) item.append(this.listenOf(song));
    if (result?.output) {
      const button = element("button", { type: "button", class: "download" }, t("download", song.name));
      button.addEventListener("click", () => save(result.output, song.name, "audio/midi"));
      item.append(button);
    }
    const wasOpen = (selector) => song.view?.querySelector(selector)?.open ?? false;
    if (result?.report && result.status === "converted") {
      const details = element("details", { class: "changes", open: openDetails || wasOpen(".changes") },
                              element("summary", {}, t("changes")), reportView(result.report, song.source ?? "GM", t));
      item.append(details);
    }
    if (result?.rolls) item.append(this.rollsOf(song, openDetails || wasOpen(".look")));
    if (song.view === null) {
      $("songs").append(item);
    } else {
      for (const canvas of song.view.querySelectorAll("canvas")) rollResizes.unobserve(canvas);
      song.view.replaceWith(item);
    }
    song.view = item;
  }

  statusText(song) {
    const status = song.result?.status;
    if (status === undefined) return t("statusWaiting");
    return t({ converting: "statusConverting", converted: "statusConverted", unchanged: "statusUnchanged",
               skipped: "statusSkipped", failed: "statusFailed", unreadable: "statusFailed" }[status]);
  }

  factsOf(song) {
    const list = element("dl", { class: "facts" });
    const identity = song.identity;
    const made = element("dd");
    if (identity === null) {
      made.append("…");
    } else {
      const select = element("select", { "aria-label": t("madeForLabel", song.path), class: "source" });
      select.append(element("option", { value: "" }, t("chooseFamily")));
      for (const family of this.plans.sources) {
        select.append(element("option", { value: family, selected: family === song.source }, familyShort(family)));
      }
      select.disabled = this.sourceLocked(song);
      select.addEventListener("change", () => {
        song.source = select.value === "" ? null : select.value;
        if (song.result !== null && song.result.status !== "unreadable") song.result = null;
        this.renderSong(song);
        this.refresh();
        song.view.querySelector("select.source").focus();
      });
      const found = identity.family === "unknown" ? t("notRecognised")
        : identity.family === "mixed" ? t("detectedMixed", identity.families.map(familyShort).join(", "))
        : t("detected", familyShort(identity.family));
      const family = element("span", { class: "family" }, found);
      made.append(select, " ", family);
      const evidence = identity.evidence.map(evidenceText);
      if (evidence.length > 0) {
        made.append(element("ul", { class: "evidence" }, ...evidence.map((e) => element("li", {}, e))));
      }
    }
    list.append(element("dt", {}, t("madeFor")), made);
    list.append(element("dt", {}, t("tableLabel")), element("dd", { class: "table-name" }, this.planText(song)));
    return list;
  }

  planText(song) {
    if (song.identity === null) return "…";
    const plan = this.planOf(song);
    switch (plan.kind) {
      case "own":
      case "table": return plan.name;
      case "unchanged": return t("tableUnchanged", this.destination);
      case "none": return t("tableNone", familyShort(song.source), familyShort(this.destination));
      case "unreadable": return "—";
      default: return t("tableChoose");
    }
  }

  rollsOf(song, open) {
    const rolls = song.result.rolls;
    const shown = lanesShown(rolls);
    const details = element("details", { class: "look", open }, element("summary", {}, t("look")));
    const figures = element("div", { class: "rolls" });
    for (const index of [0, 1]) {
      const what = describeRoll(rolls, index, shown);
      const label = what.channels === 0 ? t("rollNoNotes")
        : what.drums.length > 0 ? t("rollLanes", what.channels, what.drums.join(", "))
        : t("rollNoDrums", what.channels);
      const caption = t(index === 0 ? "before" : "after");
      const canvas = element("canvas", { role: "img", "data-lanes": String(shown.length),
                                         "aria-label": t("rollLabel", caption, song.path, label),
                                         style: `height: ${rollHeight(shown)}px` });
      canvas.redraw = () => {
        if (drawRoll(canvas, rolls, index, shown, window.devicePixelRatio || 1)) canvas.dataset.drawn = "true";
      };
      rollResizes.observe(canvas);
      figures.append(element("figure", {}, element("figcaption", {}, caption), canvas));
    }
    const legend = element("p", { class: "legend" },
                           element("span", { class: "swatch melodic" }), t("legendMelodic"), " ",
                           element("span", { class: "swatch drums" }), t("legendDrums"));
    details.append(figures, legend);
    return details;
  }

  async downloadAll() {
    const done = this.songs.filter((s) => s.result?.output);
    if (done.length === 0) return;
    this.busy = true;
    this.refresh();
    $("progress-text").textContent = t("progressZip");
    try {
      const names = uniqueNames(done.map((s) => s.path));
      const files = done.map((s, i) => ({ name: names[i], bytes: s.result.output }));
      const answer = await this.worker.request({ type: "zip", files });
      save(answer.bytes, `tonewarp-${this.settings === null ? this.destination.toLowerCase() : "own"}.zip`,
           "application/zip");
      $("progress-text").textContent = "";
    } finally {
      this.busy = false;
      this.refresh();
    }
  }
}

// A play button's text: what it plays, or, while that plays, Stop.
function playLabel(which, playing) {
  if (playing) return `■ ${t("stop")}`;
  return `▶ ${t(which === "original" ? "playOriginal" : "playResult")}`;
}

// A file's size, in bytes below 1 KB.
function sizeText(bytes) {
  return bytes < 1024 ? `${bytes} B` : `${Math.round(bytes / 1024)} KB`;
}

// Seconds as m:ss.
function clock(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// A family as the lists and texts name it, and as the destinations do.
function familyShort(family) {
  return family === "maker 42" ? t("familyMaker42") : family;
}
function familyLabel(family) {
  return family === "maker 42" ? t("familyMaker42") : t(`family${family}`);
}

// A piece of evidence ({ code, message, channel, value, track, seconds }), in
// the page's language by its code, where it first came.
function evidenceText(item) {
  const what = evidenceTextOf(language, item);
  if (item.seconds === undefined || item.track === undefined) return what;
  // Whole milliseconds first, so that 59.9996 s is 1:00.000 and never 0:60.000.
  const ms = Math.max(0, Math.round(item.seconds * 1000));
  const time = `${Math.floor(ms / 60000)}:${String(Math.floor(ms / 1000) % 60).padStart(2, "0")}.${String(ms % 1000).padStart(3, "0")}`;
  return t("evidenceAt", what, time, item.track);
}

// Offers `bytes` as a download named `name`; the browser never overwrites.
function save(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = element("a", { href: url, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function translate() {
  document.documentElement.lang = language;
  document.title = t("title");
  for (const node of document.querySelectorAll("[data-text]")) node.textContent = t(node.dataset.text);
  const other = language === "ja" ? "en" : "ja";
  $("language").textContent = t("language");
  $("language").lang = other;
  $("language").addEventListener("click", () => {
    const address = new URL(location.href);
    address.searchParams.set("lang", other);
    location.href = address.href;
  });
}

translate();
$("progress-text").textContent = t("loading");
const worker = new CoreWorker(workerSource);
const page = new Page(worker);
worker.ready.then(
  (library) => page.start(library),
  (error) => {
    $("progress-text").textContent = error.message;
  },
);
