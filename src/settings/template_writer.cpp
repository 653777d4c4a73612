// src/settings/template_writer.cpp
#include "settings/template_writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "io/system_calls.h"

namespace tonewarp {

namespace {

// Appends printf-style text to `out`.
__attribute__((format(printf, 2, 3))) void appendf(std::string& out, const char* format, ...) {
  // Text of up to 255 bytes is formatted once, in this buffer. Longer text, such as a line with a
  // long title, is only measured here and then formatted again straight into `out`.
  char line[256];
  std::va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // A negative length means the formatting failed; `out` then stays as it was.
  if (length < 0) return;
  // The length leaves out the NUL, so 255 still fits the 256 bytes and 256 does not.
  if (static_cast<std::size_t>(length) < sizeof line) {
    out.append(line, static_cast<std::size_t>(length));
    return;
  }
  const std::size_t at = out.size();
  // vsnprintf ends its text with a NUL, so one byte more is reserved for it and cut off again
  // below.
  out.resize(at + static_cast<std::size_t>(length) + 1);
  // The first vsnprintf used up the argument list, which has to be started again for a second
  // pass.
  va_start(args, format);
  std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, args);
  va_end(args);
  out.resize(at + static_cast<std::size_t>(length));
}

// An 8-bit field prints as a signed 8-bit number (255 as -1), which the reader
// takes back into the same 8 bits.
int signed8(std::uint8_t value) { return static_cast<std::int8_t>(value); }

// The cells of a row up to its first end mark, cell 0 always (a row that
// begins with the end mark prints ",FFF").
void appendCells(std::string& out, const std::array<std::uint16_t, exclusiveCells>& cells) {
  appendf(out, ",%02X", static_cast<unsigned>(cells[0]));
  for (std::size_t i = 1; i < cells.size() && cells[i] != cellEndMark; ++i) {
    appendf(out, ",%02X", static_cast<unsigned>(cells[i]));
  }
}

// The columns of a TONE or "(DRUM" line, after its key field.
void appendEntry(std::string& out, const char* key, const ToneEntry& e) {
  // The first part adjustment stands between the source and the destination columns, the other
  // three after the key shift.
  appendf(out, "%s,  %3d,%3d,%3d,  %4d, %3d,%3d,%3d ,%4d,%4d,%4d,%4d\r\n", key, signed8(e.srcBankMsb),
          signed8(e.srcBankLsb), signed8(e.srcProgram), e.partAdjust[0], signed8(e.dstBankMsb),
          signed8(e.dstBankLsb), signed8(e.dstProgram), e.keyShift, e.partAdjust[1], e.partAdjust[2],
          e.partAdjust[3]);
}

// `rules` must hold at least `count` entries. The number after the key is the rule's position:
// with the key "NRPN No.", rule 0 with MSB 1, LSB 8, rate 100, offset 0 and curve 255 prints "NRPN
// No. 0, 1,  8,100,  0,-1".
void appendParamRules(std::string& out, const char* key, const ParamRule* rules, int count) {
  for (int i = 0; i < count; ++i) {
    const ParamRule& r = rules[i];
    appendf(out, "%s%2d,%2d,%3d,%3d,%3d,%d\r\n", key, i, signed8(r.paramMsb), signed8(r.paramLsb), r.rate,
            r.offset, signed8(r.curve));
  }
}

}  // namespace

// Sections of rules are left out when they have none, while the velocity, tempo, [ADJUST] and
// [DRUMS] headings are written even if nothing follows them.
std::string settingsTemplateText(const ConversionTables& t, const ConversionUse& use) {
  std::string out;
  // The copy into a string gives the %s below a NUL-terminated text.
  const std::string title = use.titleTaken ? std::string() : std::string(titleText(t));
  appendf(out, ";\r\n;\r\n;  %s  \r\n;\r\n;\r\n", title.c_str());
  appendf(out, "[SOURCE]\r\nMIDI,%d,%d\r\n;\r\n[DESTINATION]\r\nMIDI,%d,%d\r\n;\r\n", signed8(t.source.maker),
          signed8(t.source.model), signed8(t.destination.maker), signed8(t.destination.model));

  if (t.ccRuleCount != 0) {
    out += "[CC CHANGE]\r\n";
    for (int i = 0; i < t.ccRuleCount; ++i) {
      const CcRule& r = t.ccRules[static_cast<std::size_t>(i)];
      // The controller is printed twice, in the key and as the first value: controller 7 at rate
      // 100 gives "CC#  7,  7,100,  0,0".
      appendf(out, "CC#%3d,%3d,%3d,%3d,%d\r\n", signed8(r.controller), signed8(r.controller), r.rate,
              r.offset, signed8(r.curve));
    }
  }
  if (t.nrpnRuleCount != 0) {
    out += ";\r\n[NRPN CHANGE]\r\n";
    appendParamRules(out, "NRPN No.", t.nrpnRules.data(), t.nrpnRuleCount);
  }
  if (t.rpnRuleCount != 0) {
    out += ";\r\n[RPN CHANGE]\r\n";
    appendParamRules(out, "RPN No.", t.rpnRules.data(), t.rpnRuleCount);
  }
  // The first value alone decides whether the section is written; the loop then prints the whole
  // array.
  if (t.voiceReserve[0] != unset) {
    out += ";\r\n[VOICE RESERVE]\r\nVOICE RESERVE";
    for (const std::uint8_t value : t.voiceReserve) appendf(out, ",%d", signed8(value));
    out += "\r\n";
  }
  if (t.exclusiveRuleCount != 0) {
    out += ";\r\n[EXCLUSIVE]\r\n";
    for (int i = 0; i < t.exclusiveRuleCount; ++i) {
      const ExclusiveRule& rule = t.exclusiveRules[static_cast<std::size_t>(i)];
      appendf(out, "(No.%d  ", i);
      appendCells(out, rule.pattern);
      appendf(out, "\r\n No.%d  ", i);
      appendCells(out, rule.replacement);
      out += "\r\n;\r\n";
    }
  }
  appendf(out, ";\r\n[VELOCITY]\r\nVELOCITY,%d,%d,%d\r\n", t.velocityRate, t.velocityOffset,
          static_cast<std::int16_t>(t.velocityCurve));
  appendf(out, ";\r\n[TEMPO CHANGE]\r\nTEMPO,%d,%d\r\n", t.tempoRate, t.tempoOffset);

  // Only entries that exist are listed; the lists hold indices of the load in force.
  out += ";\r\n[ADJUST]\r\n;\r\n";
  if (t.records) {
    for (const std::int16_t index : use.toneEntries) {
      // The range test comes before the cast, which would turn -1 into a huge subscript.
      if (index < 0 || index >= t.toneCount) continue;
      appendEntry(out, "TONE    ", t.records->toneEntries[static_cast<std::size_t>(index)]);
    }
  }
  out += "[DRUMS]\r\n";
  if (t.records) {
    for (const std::int16_t index : use.drumKits) {
      if (index < 0 || index >= t.drumKitCount) continue;
      appendEntry(out, "(DRUM   ", t.records->drumKits[static_cast<std::size_t>(index)]);
      // A NOTE line does not name its kit, so the notes must follow directly after their own
      // "(DRUM" line.
      for (const DrumNoteEntry& note : t.notesOfKit(index)) {
        appendf(out, "NOTE #%3d,%3d,%3d,%3d\r\n", signed8(note.srcNote), signed8(note.srcNote),
                note.velocityAdjust, signed8(note.dstNote));
      }
    }
  }
  out += ";\r\n; Created By TONEWARP\r\n;\r\n";
  return out;
}

TemplateResult writeSettingsTemplate(const ConversionTables& tables, const ConversionUse& use,
                                     const std::string& fileName) {
  // The text is complete before the open, which empties an existing file of that name.
  const std::string text = settingsTemplateText(tables, use);
  const int fd = posix::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {TemplateResult::cannotCreate, errno};
  // The whole template goes out in one write; a full disk or an I/O error may
  // show only at the close, so both are checked.
  const int writeError = writeWhole(fd, text.data(), text.size());
  // The close runs after a failed write too, so the descriptor is released on both paths.
  const int closeError = posix::close(fd) == 0 ? 0 : errno;
  // When both fail, the write error is reported, as it came first.
  if (writeError != 0 || closeError != 0)
    return {TemplateResult::writeFailed, writeError != 0 ? writeError : closeError};
  return TemplateResult::written;
}

}  // namespace tonewarp
