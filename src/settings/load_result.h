// src/settings/load_result.h
// What reading a settings or track assignment file gives. The content of such
// a file never causes an error: only a file that cannot be opened does.
#pragma once

namespace tonewarp {

enum class LoadResult { loaded, unreadable };

}  // namespace tonewarp
