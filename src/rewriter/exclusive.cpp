// src/rewriter/exclusive.cpp
//
// The message is copied as it is read (one block when the input buffer holds
// its body); the watchers follow it byte by byte and nothing is held back. A watcher that replaces the
// message steps back to just after the event's F0/F7, which discards the length bytes (one or more) and every
// data byte copied so far, and writes the new message there. Whatever is left of the declared length after
// the F7 it acted on is read, so that the next event starts at the right byte: a replacing watcher drops it,
// the rhythm-part recogniser, which keeps the message, copies it.
//
// Per data byte the work is one step of each fixed recogniser and one lookup
// per node of the rule tree still matching: rules that share a head (41 10 42
// 12 40 for GS messages) are one node over that head, and a rule drops out at
// its first mismatch. Nothing is allocated per message; the tree is built at
// the end of every settings load.
#include "rewriter/exclusive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "io/var_len.h"
#include "mapping/module_rules.h"
#include "mapping/part_messages.h"
#include "mapping/program_change.h"
#include "settings/curves.h"

namespace tonewarp {

namespace {

constexpr int endOfExclusive = 0xF7;
constexpr std::uint8_t gsPartRhythmMap = 0x15;  // GS address 40 p 15

// Follows 41 10 42 12 40 p 15 v s F7, the GS message that sets the rhythm map
// of part p to v, anywhere in the message. A byte that breaks the sequence
// sends it back to the start without being tested as a first byte again.
class RhythmPartRecogniser {
 public:
  // True when `b` is the F7 that closes such a message.
  bool step(int b) {
    switch (state_) {
      case 5:  // the part: 10 is channel 9, 11..19 channels 0..8, 1A..1F channels 10..15
        channel_ = b == 0x10 ? 9 : (b <= 0x19 ? b - 0x11 : b - 0x10);
        advanceIf(b >= 0x10 && b <= 0x1F);
        return false;
      case 6:
        advanceIf(b == gsPartRhythmMap);
        return false;
      case 7:
        map_ = b;
        advanceIf(b >= 0 && b <= 2);
        return false;
      case 8:  // the checksum, not compared
        state_ = 9;
        return false;
      case 9:
        if (b == endOfExclusive) return true;  // stays in the final state
        state_ = 0;
        return false;
      default:
        advanceIf(b == head_[state_]);
        return false;
    }
  }
  int channel() const { return channel_; }
  int map() const { return map_; }

 private:
  void advanceIf(bool matched) { state_ = matched ? state_ + 1 : 0; }

  static constexpr std::array<std::uint8_t, 5> head_ = {0x41, 0x10, 0x42, 0x12, 0x40};
  int state_ = 0;  // 0..4: bytes of head_ matched; then part, 15, map, checksum
  int channel_ = 0;
  int map_ = 0;
};

// The voice reserve and reset recognisers follow their message only from the
// first data byte on, so that stepping back to the status byte replaces
// exactly that message.
class VoiceReserveRecogniser {
 public:
  static constexpr int messageLength = 25;  // 41 10 42 12 40 01 10, 16 values, checksum, F7
  // `index` is the position of `b` among the data bytes. True at the closing F7.
  bool step(int index, int b) {
    if (!alive_) return false;
    if (index < static_cast<int>(head_.size())) {
      alive_ = b == head_[index];
      return false;
    }
    if (index < messageLength - 1) return false;  // the 16 values and the checksum
    alive_ = false;
    return index == messageLength - 1 && b == endOfExclusive;
  }

 private:
  static constexpr std::array<std::uint8_t, 7> head_ = {0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x10};
  bool alive_ = true;
};

// The reset bodies, in the order they are tested; GM2 System On only when
// `withGm2` (recognisesGm2Reset).
class ResetRecogniser {
 public:
  explicit ResetRecogniser(bool withGm2) : alive_(withGm2 ? 0x1F : 0x0F) {}
  // The body that `b`, the data byte at `index`, completes (its ResetKind
  // as a number), or -1.
  int step(int index, int b) {
    if (alive_ == 0) return -1;
    int completed = -1;
    if (follow(0, gsResetBody.data(), gsResetBody.size(), index, b)) completed = 0;
    if (follow(1, gsModel1ResetBody.data(), gsModel1ResetBody.size(), index, b)) completed = 1;
    if (follow(2, xgSystemOnBody.data(), xgSystemOnBody.size(), index, b)) completed = 2;
    if (follow(3, gmSystemOnBody.data(), gmSystemOnBody.size(), index, b)) completed = 3;
    if (follow(4, gm2SystemOnBody.data(), gm2SystemOnBody.size(), index, b)) completed = 4;
    return completed;
  }

 private:
  bool follow(int bit, const std::uint8_t* body, std::size_t size, int index, int b) {
    const unsigned mask = 1u << bit;
    if ((alive_ & mask) == 0) return false;
    if (index >= static_cast<int>(size) || body[index] != b) {
      alive_ &= ~mask;
      return false;
    }
    return index + 1 == static_cast<int>(size);
  }
  unsigned alive_;
};

// The [EXCLUSIVE] rules still matching the message, as the nodes of the rule
// tree they have reached: every rule compares its cell 1 with the first data
// byte, and a rule that stops matching drops out, so all the rules left have
// reached the same cell. Per data byte each live node looks up the byte among
// its literal cells and captures it for each of its wildcard codes. The rules
// are taken in table order: at a closing F7 the first rule whose pattern it
// completes wins, and only the rules before it have captured that byte.
class RuleEngine {
 public:
  RuleEngine(const ConversionTables& tables, CapturedValues& captured)
      : tree_(tables.indexes.ruleTree), captured_(captured) {
    if (!tree_.nodes.empty()) live_[liveCount_++] = 0;
  }

  // Returns the first rule that completes at this byte, or -1.
  int step(int b) {
    if (liveCount_ == 0) return -1;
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

 private:
  static constexpr int noRule = ConversionTables::exclusiveRuleCapacity;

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

// The watchers of one message, fed its data bytes one by one.
class Watchers {
 public:
  explicit Watchers(FileRun& f)
      : run_(f.run),
        captured_(f.captured),
        rules_(f.run.tables, f.captured),
        resets_(recognisesGm2Reset(f.run.tables.source, f.run.tables.destination)),
        haveVoiceReserve_(f.run.tables.voiceReserve[0] != unset) {}

  enum class Act {
    copy,           // go on copying
    programChange,  // a rhythm-part message for a destination other than GS: the
                    // rest is copied, then a program change follows
    replaced,       // the message was written over: the rest is skipped
  };

  // `b` is the data byte at `count` (already copied); statusEnd is where the
  // message's length begins in the output.
  Act step(int b, std::int32_t count, std::int64_t statusEnd) {
    OutputFile& output = run_.output;
    const int index = static_cast<int>(std::min<std::int32_t>(count, VoiceReserveRecogniser::messageLength));
    if (rhythm_.step(b)) {
      const bool programChange = takeRhythmPartMessage(run_, rhythm_.channel(), rhythm_.map());
      if (run_.report != nullptr) ++run_.report->rhythmPartMessages;
      if (programChange) return Act::programChange;
    }
    const int rule = rules_.step(b);
    if (rule >= 0) {
      if (run_.report != nullptr) {
        ++run_.report->exclusiveRules[{rule, run_.tables.exclusiveRuleLines[static_cast<std::size_t>(rule)]}];
      }
      stepBackTo(output, statusEnd);
      writeReplacement(run_, captured_, run_.tables.exclusiveRules[rule]);
      return Act::replaced;
    }
    if (voiceReserve_.step(index, b) && haveVoiceReserve_) {
      if (run_.report != nullptr) ++run_.report->voiceReservesReplaced;
      stepBackTo(output, statusEnd);
      writeVoiceReserveMessage(run_);
      return Act::replaced;
    }
    if (const int reset = resets_.step(index, b); reset >= 0) {
      if (run_.report != nullptr) ++run_.report->resetsReplaced[static_cast<std::size_t>(reset)];
      stepBackTo(output, statusEnd);
      emitModuleReset(run_);
      return Act::replaced;
    }
    return Act::copy;
  }
  int rhythmChannel() const { return rhythm_.channel(); }

 private:
  ConversionRun& run_;
  const CapturedValues& captured_;
  RhythmPartRecogniser rhythm_;
  RuleEngine rules_;
  VoiceReserveRecogniser voiceReserve_;
  ResetRecogniser resets_;
  bool haveVoiceReserve_;
};

// The longest body the input buffer is filled for. A body the buffer holds
// is copied as one block and watched in place; any other byte by byte (so is
// one the input ends in).
constexpr std::int32_t blockBody = 4096;

// After the F7 of a rhythm-part message that the destination sets up its own
// way: the rest of the message is copied, then a program change on the part's
// channel, which that channel uses.
void appendProgramChange(FileRun& f, int channel) {
  f.channels.mark(channel);
  appendPartProgramChange(f.run, channel);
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

  Watchers watchers(f);
  if (length <= blockBody) input.fill(static_cast<std::size_t>(length));
  if (length <= input.bufferEnd() - input.cursor()) {
    // The whole body is at hand: copied as one block, then watched in place.
    const unsigned char* const body = input.cursor();
    output.writeBytes(body, static_cast<std::size_t>(length));
    input.moveCursor(body + length);
    for (std::int32_t count = 0; count < length; ++count) {
      const Watchers::Act act = watchers.step(body[count], count, statusEnd);
      if (act == Watchers::Act::programChange) appendProgramChange(f, watchers.rhythmChannel());
      if (act != Watchers::Act::copy) return;
    }
    return;
  }
  for (std::int32_t count = 0; count < length; ++count) {
    const int b = input.getByte();
    if (b < 0) return;  // the input ends inside the message: it stops here
    output.putByte(b);
    const std::int32_t remaining = length - count - 1;
    const Watchers::Act act = watchers.step(b, count, statusEnd);
    if (act == Watchers::Act::programChange) {
      if (copyBytes(input, output, static_cast<std::uint64_t>(remaining))) {
        appendProgramChange(f, watchers.rhythmChannel());
      }
      return;
    }
    if (act == Watchers::Act::replaced) {
      skipBytes(input, static_cast<std::uint64_t>(remaining));
      return;
    }
  }
}

}  // namespace tonewarp
