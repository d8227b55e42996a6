#pragma once

// Saving the receive log: the rendering of the whole log in one display mode,
// written to a stream piece by piece so that no copy of the whole rendering is
// ever held in memory.

#include <ostream>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"

namespace tarvik {

// Writes the concatenated renderings of every entry of `log` in `mode`: hex and
// character mode one line of tokens, text mode the received bytes unchanged
// (0x00 included). Nothing is added. Returns false when the stream failed.
bool WriteLogRendering(const ReceiveLog& log, TLogDisplayMode mode, std::ostream& out);

}  // namespace tarvik
