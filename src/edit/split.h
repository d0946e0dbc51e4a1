// Split at a delimiter: the kernel that finds where each piece ends.
//
// Each variant's kernel file defines, in its namespace,
//
//   template <class U> class PieceFinder {
//    public:
//     // src is not null, len >= 0; nothing is read yet, or only within
//     // src[0, len).
//     PieceFinder(const U* src, int32_t len, U delimiter);
//     // The index of the next delimiter that no earlier call returned, or
//     // len when none is left; call it only while len has not been
//     // returned.
//     int32_t next();
//   };
//
// The build compiles the kernel file and the frame as one unit, kernel
// first, so the frame's piece loop runs the finder inline. The source is
// read only through the finder and never written: destinations must not
// overlap it (the split is a copy form), so a finder may keep what it has
// read of the source from one piece to the next.
#pragma once

#include "frame/frame.h"
