// web/tables.js
// Which shipped table converts a song: the one the core lists from the family
// the song was made for to the destination chosen for all (gs2xg.cfg for a
// GS song played on XG, and so on). A song already made for the destination
// stays as it is; a song whose family no table converts to the destination
// (mixed, or not known) is not converted.

export const destinations = ["GS", "XG", "GM", "GM2"];
// The families a user can say a song was made for.
export const sources = ["GS", "XG", "GM", "GM2", "maker 42"];

// { kind: "table", name } | { kind: "unchanged" } | { kind: "none" }, from
// `tables`: [{ name, source, destination }].
export function planFor(source, destination, tables) {
  if (source === destination) return { kind: "unchanged" };
  const table = tables.find((t) => t.source === source && t.destination === destination);
  return table === undefined ? { kind: "none" } : { kind: "table", name: table.name };
}
