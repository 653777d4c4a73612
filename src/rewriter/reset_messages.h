// src/rewriter/reset_messages.h
// The resets the converter replaces by the destination's own (exclusive.h),
// told from the first bytes of an exclusive message's body: a body that
// begins, byte for byte, with the GS reset (device 10, its checksum, F7), the
// GS System Mode Set of mode 1 (the same form), XG System On (device 0) or
// GM System On (device 7F), or, only where the settings' source or
// destination is General MIDI level 2 (recognisesGm2Reset), GM2 System On.
// A message of another device number, checksum or mode, or one cut short, is
// no such reset. The watchers, the reset planner, the detection (which tells
// these exact resets from looser ones) and the fuzz targets all ask here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "mapping/module_rules.h"

namespace tonewarp {

struct RecognisedReset {
  bool found = false;
  ResetKind kind = ResetKind::gsReset;
  std::int32_t length = 0;  // the bytes of the body it takes, its F7 included
};

namespace detail {
template <std::size_t N>
bool bodyBegins(const unsigned char* p, std::int32_t n, const std::array<std::uint8_t, N>& body) {
  return n >= static_cast<std::int32_t>(N) && std::memcmp(p, body.data(), N) == 0;
}
}  // namespace detail

// `p` holds the first `n` bytes of the body (all of it, or at least its first 10).
inline RecognisedReset recogniseReset(const unsigned char* p, std::int32_t n, bool withGm2) {
  using detail::bodyBegins;
  auto reset = [](ResetKind kind, std::size_t length) {
    return RecognisedReset{true, kind, static_cast<std::int32_t>(length)};
  };
  if (n == 0) return {};
  switch (p[0]) {
    case 0x41:
      if (bodyBegins(p, n, gsResetBody)) return reset(ResetKind::gsReset, gsResetBody.size());
      if (bodyBegins(p, n, gsModel1ResetBody))
        return reset(ResetKind::gsModel1Reset, gsModel1ResetBody.size());
      return {};
    case 0x43:
      if (bodyBegins(p, n, xgSystemOnBody)) return reset(ResetKind::xgSystemOn, xgSystemOnBody.size());
      return {};
    case 0x7E:
      if (bodyBegins(p, n, gmSystemOnBody)) return reset(ResetKind::gmSystemOn, gmSystemOnBody.size());
      if (withGm2 && bodyBegins(p, n, gm2SystemOnBody))
        return reset(ResetKind::gm2SystemOn, gm2SystemOnBody.size());
      return {};
    default:
      return {};
  }
}

}  // namespace tonewarp
