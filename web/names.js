// web/names.js
// The names the change report shows beside a bank and program: the General
// MIDI level 1 instrument names (by program, 0-127) and the drum kit names
// (by program), as the module facts list them. A name is given only where
// the bank says the program follows the General MIDI order: bank 0 (and the
// variations of a GS capital tone, the XG variation banks under MSB 0, the
// GM2 melodic bank 121, maker 42's GM banks 0 and 56); elsewhere (XG SFX
// voices, the GS CM-64 sets, maker 42's own banks) no name is known.

const gmNames = [
  "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
  "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi", "Celesta", "Glockenspiel", "Music Box",
  "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer", "Drawbar Organ", "Percussive Organ",
  "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
  "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
  "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass",
  "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
  "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings",
  "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1", "String Ensemble 2",
  "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet",
  "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
  "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
  "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
  "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
  "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)", "Pad 1 (new age)", "Pad 2 (warm)",
  "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
  "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
  "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba",
  "Bagpipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum",
  "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise", "Seashore",
  "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot"
];

// Drum kits by program; the first name is the GS set, the second the XG kit
// (MSB 127) where it differs.
const kitNames = {
  0: ["Standard", "Standard Kit"],
  1: ["Standard 2", "Standard Kit 2"],
  8: ["Room", "Room Kit"],
  16: ["Power", "Rock Kit"],
  24: ["Electronic", "Electro Kit"],
  25: ["TR-808", "Analog Kit"],
  32: ["Jazz", "Jazz Kit"],
  40: ["Brush", "Brush Kit"],
  48: ["Orchestra", "Symphony Kit"],
  56: ["SFX", null],
  127: ["CM-64/32", null],
};

// The name of a melodic tone: { name, variation } or null.
function toneName(family, [msb, lsb, program]) {
  const name = gmNames[program];
  switch (family) {
    case "GS":
      if (msb === 0) return { name, variation: false };
      return msb <= 125 ? { name, variation: true } : null;
    case "XG":
      return msb === 0 ? { name, variation: lsb !== 0 } : null;
    case "GM2":
      return msb === 121 ? { name, variation: lsb !== 0 } : null;
    case "maker 42":
      return msb === 0 || msb === 56 ? { name, variation: false } : null;
    default:
      return { name, variation: false };  // GM has no banks
  }
}

// The name of a drum kit, or null.
function kitName(family, [msb, , program]) {
  if (family === "XG" && msb === 126) return program <= 1 ? `SFX Kit ${program + 1}` : null;
  if (family === "GM") return "Standard";
  const names = kitNames[program];
  if (names === undefined) return null;
  return family === "XG" ? names[1] : names[0];
}

// The name shown for a selection of `family`: a tone or kit name, "~" in
// front of a variation of it; null when none is known.
export function selectionName(family, key, rhythm) {
  if (rhythm) return kitName(family, key);
  const tone = toneName(family, key);
  if (tone === null) return null;
  return tone.variation ? `~ ${tone.name}` : tone.name;
}
