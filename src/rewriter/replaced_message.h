// src/rewriter/replaced_message.h
// Whether the converter replaces a whole exclusive message, told from the
// head of its body: a reset of reset_messages.h (GM2 System On only
// `withGm2`), or the GS voice reserve where the settings replace it
// (`haveVoiceReserve`: its head, 16 values, the checksum not compared, and
// its F7 in place). At most one of them begins a body. The exclusive
// watchers replace the message by what it is; the page's rolls take its
// rhythm-part messages only up to the byte at which it is replaced.
#pragma once

#include <cstdint>

#include "rewriter/exclusive_heads.h"
#include "rewriter/reset_messages.h"

namespace tonewarp {

struct HeadAct {
  enum class Kind { none, voiceReserve, reset };
  static constexpr std::int32_t noByte = INT32_MAX;
  Kind kind = Kind::none;
  std::int32_t at = noByte;              // the body's byte at which it is replaced: its F7
  ResetKind reset = ResetKind::gsReset;  // the reset recognised
};

// `p` holds the first `n` data bytes: all of the message's first 25, or as
// many as the message or the input has.
inline HeadAct headActOf(const unsigned char* p, std::int32_t n, bool haveVoiceReserve, bool withGm2) {
  if (const RecognisedReset reset = recogniseReset(p, n, withGm2); reset.found)
    return {HeadAct::Kind::reset, reset.length - 1, reset.kind};
  if (haveVoiceReserve && n >= voiceReserveLength && detail::bodyBegins(p, n, voiceReserveHead) &&
      p[voiceReserveLength - 1] == 0xF7) {
    return {HeadAct::Kind::voiceReserve, voiceReserveLength - 1, ResetKind::gsReset};
  }
  return {};
}

}  // namespace tonewarp
