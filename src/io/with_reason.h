// src/io/with_reason.h
// WithReason: a named result that carries the system's reason of a failure
// up as a value, the errno taken at the call that failed, so that nothing
// reads errno after the fact. `Kinds` is a struct holding the unscoped enum
// `Kind`, whose names the result answers to and compares with:
//   struct LoadKinds { enum Kind : std::uint8_t { loaded, unreadable }; };
//   using LoadResult = WithReason<LoadKinds>;
//   if (loadSettings(tables, name) != LoadResult::loaded) ... load.systemError() ...
#pragma once

namespace tonewarp {

template <typename Kinds>
class WithReason : public Kinds {
 public:
  using Kind = typename Kinds::Kind;

  // A kind alone (success, or a failure of the content) has no system reason.
  constexpr WithReason(Kind kind, int systemError = 0) : kind_(kind), systemError_(systemError) {}
  constexpr Kind kind() const { return kind_; }
  constexpr int systemError() const { return systemError_; }  // 0: none
  friend constexpr bool operator==(const WithReason& result, Kind kind) { return result.kind_ == kind; }

 private:
  Kind kind_;
  int systemError_;
};

}  // namespace tonewarp
