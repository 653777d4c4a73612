// web/i18n.js
// The page's texts, in English and Japanese: one row per text, a column per
// language. The language is Japanese when the browser's first language is,
// English otherwise; "?lang=en" or "?lang=ja" in the address chooses it.
// Texts take their arguments as {0}, {1}, ... The kinds of evidence the
// core names (module_messages.h) have their texts here by their codes: in
// English the core's own, in Japanese those of the table below.

const texts = {
  title: ["TONEWARP: MIDI songs from one sound module to another", "TONEWARP: MIDI 音源相互変換"],
  tagline: [
    "Songs made for one MIDI sound module, rewritten to play right on another. Nothing leaves this computer: the songs are converted here, in the page.",
    "ある MIDI 音源向けに作られた曲を、別の音源で正しく鳴るように書き換えます。曲はこのページの中で変換され、どこにも送られません。",
  ],
  loading: ["Starting the converter…", "変換プログラムを起動しています…"],
  ready: ["Ready.", "準備ができました。"],
  stepSongs: ["1. Songs", "1. 曲"],
  dropHere: ["Drop MIDI songs or folders here (.mid .midi .kar .smf .rmi)", "MIDI の曲やフォルダーをここにドロップ (.mid .midi .kar .smf .rmi)"],
  or: ["or", "または"],
  pickFiles: ["Choose songs…", "曲を選ぶ…"],
  pickFolder: ["Choose a folder…", "フォルダーを選ぶ…"],
  clearSongs: ["Remove all songs", "曲をすべて外す"],
  stepDestination: ["2. Play them on", "2. 再生する音源"],
  destinationLegend: ["The sound module family the songs should play on", "曲を鳴らす音源の系統"],
  familyGS: ["GS (maker 41)", "GS (メーカー 41)"],
  familyXG: ["XG (maker 43)", "XG (メーカー 43)"],
  familyGM: ["General MIDI", "General MIDI"],
  familyGM2: ["General MIDI level 2", "General MIDI レベル 2"],
  ownSettings: ["Or your own settings file (.cfg):", "または自分のコンフィグファイル (.cfg):"],
  pickSettings: ["Choose a settings file…", "コンフィグファイルを選ぶ…"],
  dropSettings: ["Use the shipped tables", "付属のテーブルを使う"],
  usingSettings: ["Every song is converted with {0}.", "すべての曲を {0} で変換します。"],
  usingShipped: [
    "Each song is converted with the shipped table from the family it was made for.",
    "各曲は、作られた音源に合わせて付属のテーブルで変換します。",
  ],
  stepConvert: ["3. Convert and download", "3. 変換してダウンロード"],
  convert: ["Convert", "変換する"],
  downloadAll: ["Download all as zip", "すべて zip でダウンロード"],
  songList: ["Your songs", "曲の一覧"],
  noSongs: ["No songs yet.", "まだ曲がありません。"],
  songsCount: ["{0} songs", "{0} 曲"],
  leftOutOne: ["1 file in the folders was not a MIDI song and was left out.", "フォルダー内の 1 個のファイルは MIDI の曲ではないので外しました。"],
  leftOut: ["{0} files in the folders were not MIDI songs and were left out.", "フォルダー内の {0} 個のファイルは MIDI の曲ではないので外しました。"],
  progressIdle: ["", ""],
  progressConverting: ["Converting {0} of {1}: {2} ({3}%)", "変換中 {0}/{1}: {2} ({3}%)"],
  progressDone: ["{0} converted, {1} not converted.", "{0} 曲を変換、{1} 曲は変換していません。"],
  progressZip: ["Packing the zip…", "zip にまとめています…"],
  madeFor: ["Made for", "作られた音源"],
  madeForLabel: ["What {0} was made for", "{0} が作られた音源"],
  detected: ["detected: {0}", "判定: {0}"],
  detectedMixed: ["detected: mixed ({0}); choose one", "判定: 混在 ({0})。どれか選んでください"],
  notRecognised: ["not recognised", "判定できません"],
  chooseFamily: ["choose…", "選んでください…"],
  familyMaker42: ["maker 42", "メーカー 42"],
  evidenceNone: ["no evidence", "手がかりなし"],
  evidenceAt: ["{0} at {1}, track {2}", "{0} ({1}, トラック {2})"],
  evidenceForChannel: ["{0} for channel {1}", "{0}・Ch.{1}"],
  evidenceBank: ["bank MSB {0} ({1}) on channel {2}", "バンク MSB {0} ({1})・Ch.{2}"],
  waitToAdd: ["Songs can be added once the conversion has ended.", "変換が終わってから曲を追加してください。"],
  tableLabel: ["Table", "テーブル"],
  tableUnchanged: ["already made for {0}: left as it is", "すでに {0} 向け: そのまま"],
  tableNone: ["no shipped table converts {0} to {1}", "{0} から {1} への付属テーブルはありません"],
  tableChoose: ["choose what it was made for", "作られた音源を選んでください"],
  statusWaiting: ["Not converted yet", "未変換"],
  statusConverting: ["Converting…", "変換中…"],
  statusConverted: ["Converted", "変換しました"],
  statusUnchanged: ["Left as it is", "そのまま"],
  statusSkipped: ["Not converted", "変換していません"],
  statusFailed: ["Not converted", "変換できません"],
  notASong: ["{0} is not a Standard MIDI File: it cannot be converted.", "{0} は標準 MIDI ファイルではありません。変換できません。"],
  failBadMidi: ["{0} is not a Standard MIDI File that can be read.", "MIDファイル {0} が正しくありません。"],
  failNoHeader: ["{0} is not a Standard MIDI File: it has no MIDI header chunk.", "{0} は標準 MIDI ファイルではありません (ヘッダーチャンクがありません)。"],
  failNothing: ["{0} holds no whole header chunk or no track: there is nothing to convert.", "{0} にはヘッダチャンクとトラックが揃っていません。変換するものがありません。"],
  failSettings: ["The settings file {0} cannot be read.", "コンフィグファイル {0} が読めません。"],
  failMemory: ["Not enough memory to convert {0}.", "{0} を変換するメモリが足りません。"],
  failOther: ["{0} could not be converted ({1}).", "{0} を変換できませんでした ({1})。"],
  skippedChoose: ["Choose what {0} was made for, then convert again.", "{0} が作られた音源を選んでから、もう一度変換してください。"],
  skippedNone: ["No shipped table converts {1} songs to {2}: {0} was left out.", "{1} の曲を {2} に変換する付属テーブルがないため、{0} は外しました。"],
  download: ["Download {0}", "{0} をダウンロード"],
  changes: ["What changed", "変更点"],
  channel: ["Channel", "チャンネル"],
  part: ["Part", "パート"],
  before: ["Before", "変換前"],
  after: ["After", "変換後"],
  times: ["Times", "回数"],
  line: ["Table line", "テーブルの行"],
  bankProgramNote: ["Bank MSB/LSB/program, each 0-127.", "バンク MSB/LSB/プログラム (0-127)。"],
  showAllRows: ["Show all {0} selections", "{0} 件すべてを表示"],
  rhythm: ["Rhythm", "リズム"],
  melodic: ["Melodic", "メロディ"],
  noEntry: ["no entry: as it was", "該当なし: そのまま"],
  noProgramChange: ["no program change", "プログラムチェンジなし"],
  notesMoved: ["Notes moved by a drum note map: {0}", "ドラムノートマップで変えたノート: {0}"],
  resetsReplaced: ["Resets replaced: {0} (by {1})", "リセットの置き換え: {0} 回 ({1})"],
  // The resets written in place of others, as the core names them.
  "reset GS reset": ["GS reset", "GS リセット"],
  "reset GS reset (model 1)": ["GS reset (model 1)", "GS リセット (モデル 1)"],
  "reset XG System On": ["XG System On", "XG システムオン"],
  "reset GM System On": ["GM System On", "GM システムオン"],
  "reset GM2 System On": ["GM2 System On", "GM2 システムオン"],
  rhythmMessages: ["Rhythm part messages: {0}", "リズムパートのメッセージ: {0}"],
  voiceReserve: ["Voice reserve messages replaced: {0}", "ボイスリザーブの置き換え: {0}"],
  ruleUsed: ["[EXCLUSIVE] rule of line {0}: {1} times", "[EXCLUSIVE] {0} 行目のルール: {1} 回"],
  tempoChanged: ["Tempo events changed: {0}", "テンポの変更: {0}"],
  titleReplaced: ["Title replaced: {0}", "タイトルの置き換え: {0}"],
  heldNotes: ["Held note-offs written: {0} at a pedal release, {1} at a track end", "保留したノートオフ: ペダルを離して {0}, トラックの終わりで {1}"],
  nothingChanged: ["Nothing was changed.", "変更はありません。"],
  warnShared: ["Warning: channel {0} carries messages in tracks {1} and {2}", "警告: Ch.{0} がトラック {1} と {2} で使われています"],
  warnCut: ["Warning: the song breaks off inside track {0}; it was converted as far as it goes", "警告: 曲がトラック {0} の途中で切れています。そこまでを変換しました"],
  look: ["Before and after", "変換前と変換後"],
  rollLabel: ["{0} piano roll of {1}: {2}", "{1} の{0}のピアノロール: {2}"],
  rollLanes: ["{0} channels; drums on {1}", "{0} チャンネル、ドラムは {1}"],
  rollNoDrums: ["{0} channels; no drums", "{0} チャンネル、ドラムなし"],
  rollNoNotes: ["no notes", "ノートなし"],
  legendMelodic: ["melodic notes", "メロディのノート"],
  legendDrums: ["drum notes", "ドラムのノート"],
  stepListen: ["4. Listen (if you like)", "4. 試聴 (お好みで)"],
  listenNote: [
    "To hear a song before and after, choose a General MIDI sound bank of your own (.sf2, .sf3 or .dls): no sound bank comes with TONEWARP. The bank stays on this computer too.",
    "変換前後の曲を聴くには、お手持ちの General MIDI 用サウンドバンク (.sf2 .sf3 .dls) を選んでください。TONEWARP にサウンドバンクは付属していません。サウンドバンクもこのコンピューターから出ません。",
  ],
  pickBank: ["Choose a sound bank…", "サウンドバンクを選ぶ…"],
  bankLoading: ["Starting the synthesizer with {0}…", "{0} でシンセサイザーを起動しています…"],
  bankReady: ["Sound bank: {0}. Each song now has buttons to play it.", "サウンドバンク: {0}。各曲の再生ボタンで聴けます。"],
  bankFailed: ["{0} cannot be used as a sound bank ({1}).", "{0} はサウンドバンクとして使えません ({1})。"],
  playOriginal: ["Play the original", "変換前を再生"],
  playResult: ["Play the result", "変換後を再生"],
  stop: ["Stop", "停止"],
  playingOriginal: ["Playing the original of {0}", "{0} の変換前を再生中"],
  playingResult: ["Playing the result of {0}", "{0} の変換後を再生中"],
  playFailed: ["The synthesizer cannot play {0}: {1}", "シンセサイザーは {0} を再生できません: {1}"],
  language: ["日本語", "English"],
  footer: [
    "TONEWARP runs in this page alone and needs no network.",
    "TONEWARP はこのページの中だけで動き、ネットワークを使いません。",
  ],
  credits: [
    "Zip files are made with fflate (MIT licence); listening uses spessasynth_lib, spessasynth_core and stb-vorbis (Apache License 2.0). Their licences are in this page's source.",
    "zip は fflate (MIT ライセンス) で作ります。試聴には spessasynth_lib、spessasynth_core、stb-vorbis (Apache License 2.0) を使います。各ライセンスはこのページのソースにあります。",
  ],
};

// The Japanese texts of the kinds of evidence, by code.
export const evidenceJapanese = {
  "gs-reset": "GS リセット",
  "gs-mode-set": "GS システムモードセット",
  "xg-on": "XG システムオン",
  "xg-reset": "XG オールパラメーターリセット",
  "gm-on": "GM システムオン",
  "gm2-on": "GM2 システムオン",
  "korg-mode": "メーカー 42 のモードチェンジ",
  "maker41-16h": "メーカー 41 モデル 16h のデータセット",
  "gs-reset-inexact": "別のデバイス、チェックサムまたはモードの GS リセット",
  "xg-on-inexact": "別のデバイスの XG システムオン",
  "gm-on-inexact": "別のデバイスの GM システムオン",
  "gm2-on-inexact": "別のデバイスの GM2 システムオン",
  "gs-rhythm-part": "GS のリズムパート指定",
  "gs-part": "GS のパートパラメーター",
  "gs-system": "GS のシステム/コモンパラメーター",
  "gs-drum-setup": "GS のドラムセットアップ",
  "gs-display": "GS の表示メッセージ",
  "gs-other": "その他の GS メッセージ",
  "xg-system": "XG のシステムパラメーター",
  "xg-effect": "XG のエフェクトパラメーター",
  "xg-part": "XG のパートパラメーター",
  "xg-drum-setup": "XG のドラムセットアップ",
  "xg-display": "XG の表示メッセージ",
  "xg-other": "その他の XG メッセージ",
  "korg-parameter": "メーカー 42 のパラメーターチェンジ",
  "korg-other": "その他のメーカー 42 のメッセージ",
  "bank-gs": "バンク MSB 1-47 (GS のバリエーション)",
  "bank-korg": "バンク MSB 56 または 62 (メーカー 42)",
  "bank-xg": "バンク MSB 64 または 127 (XG)",
  "bank-gm2": "バンク MSB 120 または 121 (GM2)",
  "gm-off": "GM システムオフ",
  universal: "ユニバーサル・ノンリアルタイム・メッセージ",
  "universal-realtime": "ユニバーサル・リアルタイム・メッセージ",
  other: "その他のエクスクルーシブメッセージ",
};

// What a piece of evidence is ({ code, message, family, channel, value }),
// without where it came: a bank number with its value and channel, a part
// message with its channel.
export function evidenceTextOf(language, item) {
  const family = item.family === "maker 42" ? textOf(language, "familyMaker42") : item.family;
  if (item.value !== null && item.value !== undefined && item.channel !== null && item.channel !== undefined) {
    return textOf(language, "evidenceBank", item.value, family, item.channel);
  }
  const what = language === "ja" ? evidenceJapanese[item.code] ?? item.message : item.message;
  if (item.channel === null || item.channel === undefined) return what;
  return textOf(language, "evidenceForChannel", what, item.channel);
}

export function languageOf(location, navigator) {
  const asked = new URLSearchParams(location.search).get("lang");
  if (asked === "en" || asked === "ja") return asked;
  return (navigator.language || "en").toLowerCase().startsWith("ja") ? "ja" : "en";
}

// The text `key` in `language`, its {n} replaced by the arguments.
export function textOf(language, key, ...args) {
  const row = texts[key];
  if (row === undefined) throw new Error(`no text ${key}`);
  const text = row[language === "ja" ? 1 : 0];
  return text.replace(/\{(\d)\}/g, (_, n) => String(args[Number(n)]));
}
