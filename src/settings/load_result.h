// src/settings/load_result.h
// What reading a settings or track assignment file gives. The content of such
// a file never causes an error: only a file that cannot be opened (or is no
// regular file: the system's reason is then 0) or whose read fails does. The
// result carries the errno of the call that failed (io/with_reason.h).
#pragma once

#include <cstdint>

#include "io/with_reason.h"

namespace tonewarp {

struct LoadKinds {
  enum Kind : std::uint8_t {
    loaded,
    unreadable,  // the file cannot be opened
    readFailed,  // a read of it failed: what was read of it is not used
  };
};
using LoadResult = WithReason<LoadKinds>;

}  // namespace tonewarp
