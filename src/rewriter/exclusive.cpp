// src/rewriter/exclusive.cpp
//
// The message is copied as it is read (one block when the input buffer holds
// its body, else a buffer's worth at a time), and the watchers look at what
// was copied, a block at a time, by the byte at which each would act:
//  - the voice reserve and reset recognisers follow their message only from
//    the first data byte on, so that stepping back to the status byte
//    replaces exactly that message: their heads are compared once, when the
//    first block (which holds the first 25 data bytes, as far as the message
//    and the input have them) comes, and say at which byte one acts;
//  - the rhythm-part recogniser follows its message anywhere in the body:
//    between two messages it looks for the next 41 alone, and from there
//    compares the message's ten bytes at once where the block holds them;
//  - the [EXCLUSIVE] rules are followed byte by byte through the rule tree
//    (rules that share a head are one node over it) while any of them still
//    matches, and only up to the byte where another watcher acts: a rule
//    that drops out at the first data byte costs one lookup in the tree's
//    first-byte table.
// At one byte the watchers act in the order rhythm part, rules, voice
// reserve, resets, and the first byte at which one acts ends the message: a
// message that none acts on is copied as one block and looked at once. A
// watcher that replaces the message steps back to just after the event's
// F0/F7, which discards the length bytes (one or more) and every data byte
// copied so far, and writes the new message there. Whatever is left of the
// declared length after the F7 it acted on is read, so that the next event
// starts at the right byte: a replacing watcher drops it, the rhythm-part
// recogniser, which keeps the message, copies it. Nothing is allocated per
// message; the rule tree is built at the end of every settings load.
#include "rewriter/exclusive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "io/var_len.h"
#include "mapping/module_rules.h"
#include "mapping/part_messages.h"
#include "mapping/program_change.h"
#include "rewriter/exclusive_heads.h"
#include "rewriter/module_messages.h"
#include "rewriter/replaced_message.h"
#include "rewriter/reset_messages.h"
#include "rewriter/rhythm_part_message.h"
#include "settings/curves.h"

namespace tonewarp {

namespace {

constexpr int endOfExclusive = 0xF7;
constexpr std::int32_t noByte = HeadAct::noByte;  // no watcher acts in the bytes looked at

// The [EXCLUSIVE] rules still matching the message, as the nodes of the rule
// tree they have reached: every rule compares its cell 1 with the first data
// byte, and a rule that stops matching drops out, so all the rules left have
// reached the same cell. Per data byte each live node looks up the byte among
// its literal cells and captures it for each of its wildcard codes. The rules
// are taken in table order: at a closing F7 the first rule whose pattern it
// completes wins, and only the rules before it have captured that byte.
class RuleEngine {
 public:
  RuleEngine(const ConversionTables& tables, CapturedValues& captured, int firstByte)
      : tree_(tables.indexes.ruleTree), captured_(captured) {
    if (!tree_.nodes.empty() && tree_.takesFirst(firstByte)) live_[liveCount_++] = 0;
  }

  // Steps the bytes [p, p + n) while any rule still matches; the offset of
  // the byte at which a rule completes (its index in `rule`), or -1.
  std::int32_t run(const unsigned char* p, std::int32_t n, int& rule) {
    if (liveCount_ == 0) return -1;  // no rule takes the message
    for (std::int32_t i = 0; i < n && liveCount_ > 0; ++i) {
      rule = step(p[i]);
      if (rule >= 0) return i;
    }
    return -1;
  }

 private:
  static constexpr int noRule = ConversionTables::exclusiveRuleCapacity;

  // Returns the first rule that completes at this byte, or -1.
  int step(int b) {
    int completed = noRule;
    if (b == endOfExclusive) {
      for (int i = 0; i < liveCount_; ++i) {
        const RuleTree::Edge* edge = literalEdge(tree_.nodes[live_[i]], b);
        if (edge != nullptr) completed = std::min<int>(completed, edge->firstRule);
      }
    }
    int kept = 0;
    for (int i = 0; i < liveCount_; ++i) {
      const RuleTree::Node& node = tree_.nodes[live_[i]];
      const RuleTree::Edge* const edges = tree_.edges.data() + node.firstEdge;
      for (int e = node.literalCount; e < node.edgeCount; ++e) {  // the wildcard codes
        const RuleTree::Edge& edge = edges[e];
        if (edge.firstRule >= completed) continue;
        captured_[edge.cell - firstCode] = static_cast<std::uint8_t>(b);
        if (edge.child != RuleTree::noChild) next_[kept++] = edge.child;
      }
      if (completed != noRule) continue;
      const RuleTree::Edge* edge = literalEdge(node, b);
      if (edge != nullptr && edge->child != RuleTree::noChild) next_[kept++] = edge->child;
    }
    if (completed != noRule) return completed;
    std::swap(live_, next_);
    liveCount_ = kept;
    return -1;
  }

  const RuleTree::Edge* literalEdge(const RuleTree::Node& node, int b) const {
    const RuleTree::Edge* const first = tree_.edges.data() + node.firstEdge;
    const RuleTree::Edge* const last = first + node.literalCount;
    const RuleTree::Edge* edge =
        std::lower_bound(first, last, b, [](const RuleTree::Edge& e, int value) { return e.cell < value; });
    return edge != last && edge->cell == b ? edge : nullptr;
  }

  const RuleTree& tree_;
  CapturedValues& captured_;
  // Each rule is in one node at a time, so there are never more live nodes
  // than rules; live_ and next_ take turns in the two lists, whose entries
  // are written before they are read (not cleared for every message).
  std::array<std::uint16_t, ConversionTables::exclusiveRuleCapacity> lists_[2];
  std::uint16_t* live_ = lists_[0].data();
  std::uint16_t* next_ = lists_[1].data();
  int liveCount_ = 0;
};

// Discards the output back to just after the event's status byte.
void stepBackTo(OutputFile& output, std::int64_t statusEnd) { output.seekFromEnd(statusEnd - output.end()); }

bool isGsResetReplacement(const std::array<std::uint16_t, exclusiveCells>& cells) {
  constexpr std::array<std::uint16_t, 7> gsResetHead = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F};
  return std::equal(gsResetHead.begin(), gsResetHead.end(), cells.begin() + 1);
}

// Writes the replacement of `rule` from cell 1 on, after its length. The
// length counts the cells up to the first F7; cells after it are written as
// track data that follows the message. Without an F7 the length is the number
// of cells written.
void writeReplacement(ConversionRun& run, const CapturedValues& captured, const ExclusiveRule& rule) {
  const auto& cells = rule.replacement;
  const int end = static_cast<int>(std::find(cells.begin(), cells.end(), cellEndMark) - cells.begin());
  int length = std::max(end - 1, 0);
  for (int m = 1; m < end; ++m) {
    if (cells[m] == endOfExclusive) {
      length = m;
      break;
    }
  }
  writeVarLen(run.output, length);

  // The sum runs from cell 5 on: the address and data of a GS message
  // F0 41 10 42 12 a1 a2 a3 ..., so that a checksum cell yields the GS checksum.
  int sum = 0;
  for (int m = 1; m < end; ++m) {
    const std::uint16_t d = cells[m];
    int x = 0;
    if (d == checksumCode) {
      x = gsChecksum(sum);
      sum = x;
    } else if (d >= firstCode && d < checksumCode) {
      const ExcValueSlot& slot = run.tables.excValueSlots[d - firstCode];
      std::int32_t value = applyCurve(slot.curve, captured[d - firstCode], slot.rate, slot.offset);
      clampValue(value, std::int32_t{0}, std::int32_t{127});
      x = value;
      if (m >= 5) sum += x;
    } else if (d < firstCode) {
      x = d;
      if (m >= 5) sum += x;
    }  // a code above 271 has no slot: 00
    run.output.putByte(x);
  }
  if (isGsResetReplacement(cells)) emitVoiceReserve(run);
}

// A rhythm-part message has completed and no program change follows it:
// the part's kind follows its map.
void takePartKind(ConversionRun& run, int channel, int map) {
  takeRhythmPartMessage(run, channel, map);
  if (run.report != nullptr) ++run.report->rhythmPartMessages;
}

// After the last byte of a rhythm-part message that the destination sets up
// its own way: the part's kind follows its map, and a program change on the
// part's channel, which that channel uses, sets it up.
void appendProgramChange(FileRun& f, int channel, int map) {
  if (f.run.report != nullptr) ++f.run.report->rhythmPartMessages;
  f.channels.mark(channel);
  appendPartProgramChange(f.run, channel, map);
}

// The watchers of one message, fed its data bytes a block at a time.
class Watchers {
 public:
  // `head` holds the first `available` data bytes of the message: its first
  // 25 at least, or as many as it or the input has.
  Watchers(FileRun& f, const unsigned char* head, std::int32_t available)
      : run_(f.run),
        captured_(f.captured),
        rules_(f.run.tables, f.captured, available > 0 ? head[0] : -1),
        head_(headActOf(head, available, f.run.tables.voiceReserve[0] != unset,
                        recognisesGm2Reset(f.run.tables.source, f.run.tables.destination))),
        programChangeFollows_(rhythmMessageNeedsProgramChange(f.run.tables.destination)) {}

  enum class Act {
    copy,           // go on copying
    programChange,  // a rhythm-part message for a destination other than GS: the
                    // rest is copied, then the part is set up (appendProgramChange)
    replaced,       // the message was written over: the rest is skipped
  };

  // `p` holds the data bytes [from, from + n) of the message, copied already;
  // statusEnd is where the message's length begins in the output.
  Act watch(const unsigned char* p, std::int32_t from, std::int32_t n, std::int64_t statusEnd) {
    const std::int32_t end = from + n;
    const std::int32_t headAt = head_.at < end ? head_.at : noByte;
    if (programChangeFollows_) {
      // The first rhythm-part message acts, before the rules at its byte.
      const std::int32_t rhythmAt = from + rhythm_.scan(p, n);
      const std::int32_t rhythm = rhythmAt < end ? rhythmAt : noByte;
      const std::int32_t rulesTo = std::min({end, rhythm, headAt == noByte ? end : headAt + 1});
      int rule = 0;
      const std::int32_t ruleAt = rules_.run(p, rulesTo - from, rule);
      if (ruleAt >= 0) return replaceByRule(rule, statusEnd);
      if (rhythm != noByte && rhythm <= headAt) return Act::programChange;
      return headAt != noByte ? replaceByHead(statusEnd) : Act::copy;
    }
    // For a GS destination a rhythm-part message only sets the part's kind:
    // each one up to the byte where the message ends counts.
    const std::int32_t rulesTo = headAt == noByte ? end : headAt + 1;
    int rule = 0;
    const std::int32_t ruleAt = rules_.run(p, rulesTo - from, rule);
    const std::int32_t last = ruleAt >= 0 ? from + ruleAt : std::min(headAt, end - 1);
    for (std::int32_t i = from; i <= last;) {
      const std::int32_t at = i + rhythm_.scan(p + (i - from), last + 1 - i);
      if (at > last) break;
      setPartKind();
      i = at + 1;
    }
    if (ruleAt >= 0) return replaceByRule(rule, statusEnd);
    return headAt != noByte ? replaceByHead(statusEnd) : Act::copy;
  }
  // The part and map of the rhythm-part message that asked for a program change.
  int rhythmChannel() const { return rhythm_.channel(); }
  int rhythmMap() const { return rhythm_.map(); }

 private:
  void setPartKind() { takePartKind(run_, rhythm_.channel(), rhythm_.map()); }

  Act replaceByRule(int rule, std::int64_t statusEnd) {
    if (run_.report != nullptr) {
      ++run_.report->exclusiveRules[{rule, run_.tables.exclusiveRuleLines[static_cast<std::size_t>(rule)]}];
    }
    stepBackTo(run_.output, statusEnd);
    writeReplacement(run_, captured_, run_.tables.exclusiveRules[rule]);
    return Act::replaced;
  }

  Act replaceByHead(std::int64_t statusEnd) {
    stepBackTo(run_.output, statusEnd);
    if (head_.kind == HeadAct::Kind::voiceReserve) {
      if (run_.report != nullptr) ++run_.report->voiceReservesReplaced;
      writeVoiceReserveMessage(run_);
    } else {
      if (run_.report != nullptr) ++run_.report->resetsReplaced[static_cast<std::size_t>(head_.reset)];
      emitModuleReset(run_);
    }
    return Act::replaced;
  }

  ConversionRun& run_;
  const CapturedValues& captured_;
  RhythmPartRecogniser rhythm_;
  RuleEngine rules_;
  HeadAct head_;
  bool programChangeFollows_;
};

// Whether no watcher can act on the whole body at `p`, at a glance: no rule
// takes its first byte, none of the voice reserve and reset heads begins
// with it, and it holds no 41, with which a rhythm-part message begins
// (so that none can complete in it). Then the watchers need not look.
bool noWatcherActs(const ConversionTables& tables, const unsigned char* p, std::int32_t n) {
  const int first = p[0];
  if (tables.indexes.ruleTree.takesFirst(first) || first == 0x41 || first == 0x43 || first == 0x7E)
    return false;
  return std::memchr(p, 0x41, static_cast<std::size_t>(n)) == nullptr;
}

// The longest body the input buffer is filled for. A body the buffer holds
// is copied as one block and watched in place; any other a buffer's worth at
// a time (so is one the input ends in).
constexpr std::int32_t blockBody = 4096;

// The family a reset at `p` speaks for, read from the head of its body as the
// detection reader reads a whole message, noted in f.resetFamilies: the guard
// of a named table asks whether the song holds a reset of another family.
void noteResetFamily(FileRun& f, const unsigned char* p, std::int32_t n) {
  const MessageKind kind = classifyExclusive({p, static_cast<std::size_t>(n)}).kind;
  if (isResetMessage(kind)) f.resetFamilies |= familyBit(messageInfo(kind).family);
}

}  // namespace

void handleExclusive(FileRun& f, int firstLengthByte) {
  InputStream& input = f.run.input;
  OutputFile& output = f.run.output;
  if (input.ended()) return;  // the input ended right after the status byte
  const std::int64_t statusEnd = output.tell();
  output.putByte(firstLengthByte);
  const std::int32_t length = readVarLen(input, output, firstLengthByte);
  if (length <= 0) return;

  auto held = [&input] { return static_cast<std::int32_t>(input.bufferEnd() - input.cursor()); };
  if (held() < std::min(length, blockBody)) input.fill(static_cast<std::size_t>(std::min(length, blockBody)));
  if (f.watchResetFamilies && held() > 0) noteResetFamily(f, input.cursor(), std::min(length, held()));
  if (length <= held()) {
    // The whole body is at hand: copied as one block, then watched in place.
    const unsigned char* const body = input.cursor();
    if (output.room() >= static_cast<std::size_t>(length)) {
      std::memcpy(output.cursor(), body, static_cast<std::size_t>(length));
      output.moveCursor(output.cursor() + length);
    } else {
      output.writeBytes(body, static_cast<std::size_t>(length));
    }
    input.moveCursor(body + length);
    if (noWatcherActs(f.run.tables, body, length)) return;
    Watchers watchers(f, body, length);
    const Watchers::Act act = watchers.watch(body, 0, length, statusEnd);
    if (act == Watchers::Act::programChange) {
      appendProgramChange(f, watchers.rhythmChannel(), watchers.rhythmMap());
    }
    return;
  }
  Watchers watchers(f, input.cursor(), std::min(length, held()));
  for (std::int32_t count = 0; count < length;) {
    if (held() == 0) input.fill(static_cast<std::size_t>(std::min(length - count, blockBody)));
    const std::int32_t n = std::min(length - count, held());
    if (n == 0) {       // the input ends inside the message: it stops here
      input.getByte();  // which marks the end, as a read past it does
      return;
    }
    const unsigned char* const block = input.cursor();
    output.writeBytes(block, static_cast<std::size_t>(n));
    input.moveCursor(block + n);
    const Watchers::Act act = watchers.watch(block, count, n, statusEnd);
    count += n;
    const auto remaining = static_cast<std::uint64_t>(length - count);
    if (act == Watchers::Act::programChange) {
      // Where the input ends inside the message the part takes its kind
      // all the same, without the program change.
      if (copyBytes(input, output, remaining)) {
        appendProgramChange(f, watchers.rhythmChannel(), watchers.rhythmMap());
      } else {
        takePartKind(f.run, watchers.rhythmChannel(), watchers.rhythmMap());
      }
      return;
    }
    if (act == Watchers::Act::replaced) {
      skipBytes(input, remaining);
      return;
    }
  }
}

void takeWholeRhythmPartMessage(FileRun& f, const unsigned char* body) {
  const int channel = channelOfGsPart(body[5]);
  if (rhythmMessageNeedsProgramChange(f.run.tables.destination)) {
    appendProgramChange(f, channel, body[7]);
  } else {
    takePartKind(f.run, channel, body[7]);
  }
}

}  // namespace tonewarp
