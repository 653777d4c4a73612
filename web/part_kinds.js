// web/part_kinds.js
// Which channels play drums, as a module of one family takes the messages of
// a song: the piano roll marks each note with the part kind its channel has
// when the note starts. The rules follow the module facts:
//  - every family: MIDI channel 10 is a rhythm part after power-on and after
//    any reset (GS reset, XG System On, GM or GM2 System On);
//  - GS: "use for rhythm part" (F0 41 dd 42 12 40 1x 15 vv sum F7) makes
//    its part a rhythm part (vv 1 or 2) or a normal one (vv 0);
//  - XG: a program change after bank MSB 127 or 126 makes a rhythm part,
//    after any other bank MSB a normal one; the part mode message
//    (F0 43 1n 4C 08 pp 07 mm F7) does the same with mm != 0 / mm = 0;
//  - GM2: a program change after bank MSB 120 makes a rhythm part, after 121
//    a normal one;
//  - maker 42: a program change after bank MSB 62 or 61 (the drum banks)
//    makes a rhythm part, after 0 or 56 a normal one (a rough rule: the
//    converter's own rule differs per model);
//  - GM, and a family not known: channel 10 only.
// It sees only the messages that can change a part's kind (StateEvent), in
// song order.

export const families = ["GS", "XG", "GM", "GM2", "maker 42"];

const rhythmChannel = 9;

// A message that may change a channel's part kind: a bank select MSB
// (kind "bank"), a program change ("program") or an exclusive message
// ("exclusive", with its bytes after F0).
export class StateEvent {
  constructor(tick, kind, channel, value, data = null) {
    this.tick = tick;
    this.kind = kind;
    this.channel = channel;
    this.value = value;
    this.data = data;
  }
}

function startsWith(data, prefix) {
  if (data.length < prefix.length) return false;
  for (let i = 0; i < prefix.length; ++i) {
    if (prefix[i] !== null && data[i] !== prefix[i]) return false;
  }
  return true;
}

// The exclusive bodies (after F0) that reset a module.
function isReset(data) {
  return (
    startsWith(data, [0x41, null, 0x42, 0x12, 0x40, 0x00, 0x7f]) ||                    // GS reset
    (startsWith(data, [0x43, null, 0x4c, 0x00, 0x00, 0x7e, 0x00]) && (data[1] & 0xf0) === 0x10) ||  // XG On
    startsWith(data, [0x7e, null, 0x09, 0x01]) ||                                     // GM System On
    startsWith(data, [0x7e, null, 0x09, 0x03])                                        // GM2 System On
  );
}

// The channel and kind a GS "use for rhythm part" message sets, or null.
function gsRhythmPart(data) {
  if (!startsWith(data, [0x41, null, 0x42, 0x12, 0x40])) return null;
  if (data.length < 8 || (data[5] & 0xf0) !== 0x10 || data[6] !== 0x15) return null;
  const block = data[5] & 0x0f;
  const channel = block === 0 ? rhythmChannel : block <= 9 ? block - 1 : block;
  return { channel, rhythm: data[7] !== 0 };
}

// The channel and kind an XG part mode message sets, or null.
function xgPartMode(data) {
  if (data.length < 7 || data[0] !== 0x43 || (data[1] & 0xf0) !== 0x10 || data[2] !== 0x4c) return null;
  if (data[3] !== 0x08 || data[5] !== 0x07 || data[4] > 15) return null;
  return { channel: data[4], rhythm: data[6] !== 0 };
}

// The kind a program change gives after bank MSB `msb` (undefined when no
// bank select came), or null when the family keeps the kind it had.
function programKind(family, msb, channel) {
  const noBank = msb === undefined;
  switch (family) {
    case "XG":
      if (noBank) return channel === rhythmChannel ? null : false;
      return msb === 127 || msb === 126;
    case "GM2":
      if (msb === 120) return true;
      if (msb === 121) return false;
      return null;
    case "maker 42":
      if (noBank) return null;
      if (msb === 62 || msb === 61) return true;
      if (msb === 0 || msb === 56) return false;
      return null;
    default:
      return null;
  }
}

// For each of the 16 channels, the ticks at which its kind changes, as
// [tick, rhythm] pairs in order, the first at tick 0.
export function rhythmTimeline(family, events) {
  const timeline = Array.from({ length: 16 }, (_, c) => [[0, c === rhythmChannel]]);
  const msb = new Array(16).fill(undefined);
  const set = (channel, tick, rhythm) => {
    const list = timeline[channel];
    const last = list[list.length - 1];
    if (last[1] === rhythm) return;
    if (last[0] === tick) {
      last[1] = rhythm;  // two changes at one tick: the later one holds
    } else {
      list.push([tick, rhythm]);
    }
  };
  for (const e of events) {
    if (e.kind === "bank") {
      msb[e.channel] = e.value;
    } else if (e.kind === "program") {
      const rhythm = programKind(family, msb[e.channel], e.channel);
      if (rhythm !== null) set(e.channel, e.tick, rhythm);
    } else if (isReset(e.data)) {
      msb.fill(undefined);
      for (let c = 0; c < 16; ++c) set(c, e.tick, c === rhythmChannel);
    } else if (family === "GS") {
      const part = gsRhythmPart(e.data);
      if (part !== null) set(part.channel, e.tick, part.rhythm);
    } else if (family === "XG") {
      const part = xgPartMode(e.data);
      if (part !== null) set(part.channel, e.tick, part.rhythm);
    }
  }
  return timeline;
}
