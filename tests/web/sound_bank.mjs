// tests/web/sound_bank.mjs
// tinySoundBank(): the smallest SoundFont 2 file a synthesizer takes as a
// sound bank: one preset (bank 0, program 0) of one instrument of one sine
// sample, looped, over every key. The page's listening is tested with it; no
// sound bank comes with the project.
const ascii = (text, length = text.length) => Array.from({ length }, (_, i) => (i < text.length ? text.charCodeAt(i) : 0));
const le = (value, length) => Array.from({ length }, (_, i) => (value >>> (8 * i)) & 0xff);
const chunk = (id, body) => [...ascii(id), ...le(body.length, 4), ...body, ...(body.length % 2 === 1 ? [0] : [])];
const list = (type, ...chunks) => chunk("LIST", [...ascii(type), ...chunks.flat()]);

export function tinySoundBank() {
  const samples = 2000;
  const smpl = [];
  for (let i = 0; i < samples + 46; ++i) {  // 46 zero samples after the last, as the format asks
    smpl.push(...le(i < samples ? Math.round(8000 * Math.sin((2 * Math.PI * i) / 84)) & 0xffff : 0, 2));
  }
  const generator = (operator, amount) => [...le(operator, 2), ...le(amount, 2)];
  const instrumentGenerator = 41;
  const sampleIdGenerator = 53;
  const presets = [...ascii("tiny", 20), ...le(0, 2), ...le(0, 2), ...le(0, 2), ...le(0, 12),
                   ...ascii("EOP", 20), ...le(0, 2), ...le(0, 2), ...le(1, 2), ...le(0, 12)];
  const instruments = [...ascii("sine", 20), ...le(0, 2), ...ascii("EOI", 20), ...le(1, 2)];
  const sampleHeaders = [...ascii("sine", 20), ...le(0, 4), ...le(samples, 4), ...le(84, 4), ...le(84 * 23, 4),
                         ...le(22050, 4), 60, 0, ...le(0, 2), ...le(1, 2), ...ascii("EOS", 20), ...le(0, 26)];
  const bags = [...le(0, 2), ...le(0, 2), ...le(1, 2), ...le(0, 2)];
  const noModulators = le(0, 10);
  const body = [
    ...ascii("sfbk"),
    ...list("INFO", chunk("ifil", [...le(2, 2), ...le(1, 2)]), chunk("isng", ascii("EMU8000", 8)),
            chunk("INAM", ascii("tiny", 6))),
    ...list("sdta", chunk("smpl", smpl)),
    ...list("pdta", chunk("phdr", presets), chunk("pbag", bags), chunk("pmod", noModulators),
            chunk("pgen", [...generator(instrumentGenerator, 0), ...generator(0, 0)]), chunk("inst", instruments),
            chunk("ibag", bags), chunk("imod", noModulators),
            chunk("igen", [...generator(sampleIdGenerator, 0), ...generator(0, 0)]), chunk("shdr", sampleHeaders)),
  ];
  return Uint8Array.from(chunk("RIFF", body));
}
