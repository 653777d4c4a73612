// web/tables.js
// Which shipped table converts a song: the one from the family the song was
// made for to the destination chosen for all (gs2xg.cfg for a GS song played
// on XG, and so on). A song already made for the destination stays as it is;
// a song whose family has no table to the destination (not known yet, say)
// is not converted.

export const destinations = ["GS", "XG", "GM"];
export const sources = ["GS", "XG", "GM", "maker 42"];

const tablePrefix = { GS: "gs", XG: "xg", GM: "gm", "maker 42": "korg" };

// { kind: "table", name } | { kind: "unchanged" } | { kind: "none" }
export function planFor(source, destination, tableNames) {
  if (source === destination) return { kind: "unchanged" };
  const prefix = tablePrefix[source];
  const suffix = tablePrefix[destination];
  if (prefix === undefined || suffix === undefined) return { kind: "none" };
  const name = `${prefix}2${suffix}.cfg`;
  return tableNames.includes(name) ? { kind: "table", name } : { kind: "none" };
}
