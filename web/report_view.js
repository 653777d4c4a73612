// web/report_view.js
// The change report of one song as the page shows it: a table of its
// channels, each selection before and after (part kind, bank/program and the
// instrument's name where it is known), how often it was made and the table
// line that made it; then what else the conversion did, and its warnings.
// `report` is the JSON the core's entry gives (web/entry.cpp).

import { selectionName } from "./names.js";

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
}

function keyText(key) {
  return key.join("/");
}

function selectionText(family, key, rhythm) {
  const name = selectionName(family, key, rhythm);
  return name === null ? keyText(key) : `${keyText(key)} ${name}`;
}

// The reset written, as the core names it, in the page's language (the
// core's name where the page has no text for it).
function resetName(name, t) {
  try {
    return t(`reset ${name}`);
  } catch {
    return name;
  }
}

const rowsShownFirst = 100;

function selectionRow(channel, s, index, source, destination, t) {
  const row = element("tr");
  row.append(element("th", { scope: "row", "data-label": t("channel") }, index === 0 ? String(channel) : ""));
  row.append(element("td", { class: s.rhythm ? "part rhythm" : "part" }, t(s.rhythm ? "rhythm" : "melodic")));
  row.append(element("td", { class: "before" }, selectionText(source, s.source, s.rhythm)));
  const after = s.destination === null ? t("noEntry") : selectionText(destination, s.destination, s.rhythm);
  row.append(element("td", { class: "after" }, after));
  row.append(element("td", { class: "number", "data-label": t("times") }, String(s.count)));
  row.append(element("td", { class: "number", "data-label": t("line") }, s.line === null ? "" : String(s.line)));
  return row;
}

// The table and the lists under it, as one element.
export function reportView(report, source, t) {
  const destination = report.destination_family;
  const box = element("div", { class: "report" });
  const table = element("table");
  table.append(element("caption", {}, t("bankProgramNote")));
  const head = element("tr");
  for (const key of ["channel", "part", "before", "after", "times", "line"]) {
    head.append(element("th", { scope: "col" }, t(key)));
  }
  table.append(element("thead", {}, head));
  const body = element("tbody");
  const rows = [];
  for (const { channel, selections } of report.channels) {
    if (selections.length === 0) {
      rows.push(() =>
        element("tr", {}, element("th", { scope: "row", "data-label": t("channel") }, String(channel)),
                element("td", { class: "part" }), element("td", { colspan: "4" }, t("noProgramChange"))),
      );
      continue;
    }
    selections.forEach((s, index) => rows.push(() => selectionRow(channel, s, index, source, destination, t)));
  }
  // A song that changes programs all the time has thousands of selections:
  // the first ones are shown, the rest on request.
  for (const row of rows.slice(0, rowsShownFirst)) body.append(row());
  table.append(body);
  const scroll = element("div", { class: "table-scroll", tabindex: "0", role: "region", "aria-label": t("changes") }, table);
  box.append(scroll);
  if (rows.length > rowsShownFirst) {
    const more = element("button", { type: "button", class: "more" }, t("showAllRows", rows.length));
    more.addEventListener("click", () => {
      for (const row of rows.slice(rowsShownFirst)) body.append(row());
      more.remove();
      scroll.focus();
    });
    box.append(more);
  }

  const facts = [];
  const exclusive = report.exclusive;
  const resets = exclusive.resets_replaced;  // of every kind
  if (report.notes_mapped > 0) facts.push(t("notesMoved", report.notes_mapped));
  if (resets > 0) facts.push(t("resetsReplaced", resets, resetName(exclusive.reset_written, t)));
  if (exclusive.rhythm_part > 0) facts.push(t("rhythmMessages", exclusive.rhythm_part));
  if (exclusive.voice_reserve > 0) facts.push(t("voiceReserve", exclusive.voice_reserve));
  for (const rule of exclusive.rules) facts.push(t("ruleUsed", rule.line, rule.count));
  if (report.tempo_changed > 0) facts.push(t("tempoChanged", report.tempo_changed));
  if (report.title !== null) facts.push(t("titleReplaced", report.title));
  const held = report.held_note_offs;
  if (held.pedal_release + held.track_end > 0) facts.push(t("heldNotes", held.pedal_release, held.track_end));
  const warnings = report.shared_channels.map((s) => t("warnShared", s.channel, s.first_track, s.track));
  if (report.cut_short_in_track !== null) warnings.push(t("warnCut", report.cut_short_in_track));
  if (facts.length === 0 && report.channels.every((c) => c.selections.every((s) => s.destination === null))) {
    facts.push(t("nothingChanged"));
  }
  const list = element("ul", { class: "facts-list" });
  for (const fact of facts) list.append(element("li", {}, fact));
  for (const warning of warnings) list.append(element("li", { class: "warning" }, warning));
  box.append(list);
  return box;
}
