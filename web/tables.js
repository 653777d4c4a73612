// web/tables.js
// Which shipped table converts a song, as the core answers it
// (chooseShippedTable, through the worker's "ready" message): the plan for
// the family the song was made for and the destination chosen for all
// (gs2xg.cfg for a GS song played on XG, and so on). A song already made for
// the destination stays as it is; a song whose family no table converts to
// the destination is not converted. The page only shows the families in an
// order of its own.

const shownOrder = ["GS", "XG", "GM", "GM2", "maker 42"];

function inShownOrder(families) {
  const rank = (family) => (shownOrder.includes(family) ? shownOrder.indexOf(family) : shownOrder.length);
  return [...families].sort((a, b) => rank(a) - rank(b));
}

export class TablePlans {
  // `library`: the core's (core_calls.js shippedLibrary).
  constructor(library) {
    // The destinations the user chooses among, and the families a user can
    // say a song was made for.
    this.destinations = inShownOrder(library.destinations);
    this.sources = inShownOrder(library.sources);
    this.plans = new Map(library.plans.map((plan) => [`${plan.source}\n${plan.destination}`, plan]));
  }

  // { kind: "table", name } | { kind: "unchanged" } | { kind: "none" }.
  planFor(source, destination) {
    const plan = this.plans.get(`${source}\n${destination}`);
    if (plan === undefined || plan.kind === "none") return { kind: "none" };
    return plan.kind === "table" ? { kind: "table", name: plan.name } : { kind: "unchanged" };
  }
}
