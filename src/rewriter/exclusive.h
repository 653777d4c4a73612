// src/rewriter/exclusive.h
// handleExclusive: copies a system exclusive message (status F0 or F7), as one
// block when the input buffer holds it, else byte by byte, while its watchers
// look at each data byte: the GS rhythm-part recogniser
// (rhythm_part_message.h), the [EXCLUSIVE] rule engine, the voice-reserve
// recogniser and the reset recogniser (reset_messages.h). The first that acts at the closing F7 rewrites the
// message by stepping back in the output; when none acts the message stays as copied.
#pragma once

#include "rewriter/file_run.h"

namespace tonewarp {

// On entry the delta time and the F0/F7 status byte are written and
// `firstLengthByte` is read but not written.
void handleExclusive(FileRun& f, int firstLengthByte);

// What handleExclusive does after a message whose body, copied already, is
// one GS rhythm-part message and nothing more, on which no other watcher
// acts (ExclusiveHeads says which): the part takes its kind, and a
// destination other than GS has the part's program change appended. The
// event cursor is left as handleExclusive leaves it; the output goes on
// from its cursor.
void takeWholeRhythmPartMessage(FileRun& f, const unsigned char* body);

}  // namespace tonewarp
