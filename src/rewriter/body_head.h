// src/rewriter/body_head.h
// BodyHead: a test on the first bytes of an exclusive message's body (the
// bytes after its length): up to eight bytes, each compared under a mask of
// its bits (a mask of 0 compares nothing). A body of fewer bytes is tested on
// those it has, so that a head tells which bodies may be of a kind, never
// which are: the readers that use heads to pass messages by (module_messages.h,
// exclusive_heads.h) take every body that begins with one to the reader that
// decides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tonewarp {

struct BodyHead {
  static constexpr int length = 8;
  std::array<std::uint8_t, length> bytes{};
  std::array<std::uint8_t, length> mask{};

  // Whether the `n` bytes at `p` begin with this head, as far as they go.
  bool begins(const unsigned char* p, std::int32_t n) const {
    for (std::int32_t k = 0; k < length && k < n; ++k) {
      if (((p[k] ^ bytes[k]) & mask[k]) != 0) return false;
    }
    return true;
  }
};

// The head of the first bytes of `body`, each compared whole (eight at most).
template <std::size_t N>
constexpr BodyHead literalHead(const std::array<std::uint8_t, N>& body) {
  BodyHead head;
  for (std::size_t k = 0; k < N && k < BodyHead::length; ++k) {
    head.bytes[k] = body[k];
    head.mask[k] = 0xFF;
  }
  return head;
}

}  // namespace tonewarp
