// web/synth_entry.js
// The synthesizer's classes for the page, bundled by the build into a script
// of their own that the page runs only when the user asks to listen
// (listen.js); the script leaves them in self.tonewarpSynthesizer.
import { Sequencer, WorkletSynthesizer } from "spessasynth_lib";

self.tonewarpSynthesizer = { Sequencer, WorkletSynthesizer };
