// web/listen.js
// Listening to a song in the page, through a General MIDI software
// synthesizer (spessasynth_lib, which follows GS, XG and GM2 mode changes)
// playing a sound bank that the user chooses: none comes with the page. The
// synthesizer's code comes with the page as text and is started only on the
// first choice of a sound bank: its main part as a script from a Blob, its
// audio worklet from a data: address (a page opened from file:// may not
// load a worklet from a Blob). One song plays at a time.
import { processorSource, synthesizerSource } from "tonewarp:synthesizer";

function runScript(source) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    const script = document.createElement("script");
    script.src = url;
    script.onload = () => {
      URL.revokeObjectURL(url);
      resolve();
    };
    script.onerror = () => reject(new Error("the synthesizer's script did not start"));
    document.head.append(script);
  });
}

function dataAddress(source) {
  const bytes = new TextEncoder().encode(source);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:text/javascript;base64,${btoa(binary)}`;
}

export class Listening {
  // `onChange()` is called when a song stops by itself: at its end, or when
  // the synthesizer cannot read it (then `failure` says why).
  constructor(onChange) {
    this.onChange = onChange;
    this.failure = null;  // { label, message } of the last song that could not play
    this.context = null;
    this.synthesizer = null;
    this.sequencer = null;
    this.bankName = null;
    this.playing = null;  // { key, label } of the song that plays
  }

  // Starts the synthesizer (the first time) and gives it the sound bank
  // `bytes` in place of any earlier one. Call it from a user's action, so
  // that the browser lets the page make sound.
  async chooseBank(bytes, name) {
    if (this.context === null) {
      this.context = new AudioContext();
      await runScript(synthesizerSource);
      await this.context.audioWorklet.addModule(dataAddress(processorSource));
      const { WorkletSynthesizer } = self.tonewarpSynthesizer;
      this.synthesizer = new WorkletSynthesizer(this.context);
      this.synthesizer.connect(this.context.destination);
      await this.synthesizer.isReady;
    }
    this.stop();
    await this.synthesizer.soundBankManager.addSoundBank(bytes.slice().buffer, "main");
    this.bankName = name;
  }

  get ready() {
    return this.bankName !== null;
  }

  // Plays `bytes` from its start; `key` and `label` tell which song it is.
  async play(bytes, key, label) {
    await this.context.resume();
    this.synthesizer.stopAll(true);
    if (this.sequencer === null) {
      this.sequencer = new self.tonewarpSynthesizer.Sequencer(this.synthesizer);
      this.sequencer.eventHandler.addEvent("midiError", "tonewarp", (error) => {
        this.failure = { label: this.playing?.label ?? "", message: error.message ?? String(error) };
        this.playing = null;
        this.onChange();
      });
      this.sequencer.eventHandler.addEvent("songEnded", "tonewarp", () => {
        this.playing = null;
        this.onChange();
      });
    }
    this.failure = null;
    this.sequencer.loadNewSongList([{ binary: bytes.slice().buffer, fileName: label }]);
    this.sequencer.play();
    this.playing = { key, label };
  }

  stop() {
    if (this.sequencer !== null) this.sequencer.pause();
    if (this.synthesizer !== null) this.synthesizer.stopAll(true);
    this.playing = null;
  }

  // Where the song that plays is: { key, label, time, duration } in seconds, or null.
  position() {
    if (this.playing === null || this.sequencer === null) return null;
    if (this.sequencer.isFinished) {
      this.playing = null;
      return null;
    }
    return { ...this.playing, time: this.sequencer.currentTime, duration: this.sequencer.duration };
  }
}
