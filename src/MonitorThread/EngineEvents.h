#pragma once

// The timeline's texts for the engine's commands and the line's changes, in
// the program's code page.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/comm/CommTypes.h"

namespace tarvik {

// A line-control command by the caption of its button ("DTR ON", "SET BR").
std::string EscapeText(comm::DWORD function);
// A purge: "クリア" and what it ended and emptied.
std::string PurgeText(comm::DWORD flags);
// A write that ended before all its bytes were sent.
std::string WriteEndedText(std::uint64_t written, std::uint64_t requested);
// Writes dropped unsent from the engine's queue.
std::string QueuedDroppedText(std::uint64_t bytes);
// One text per hold flag (bit 0 fCtsHold ... bit 4 fXoffSent) that differs
// between the two words.
std::vector<std::string> HoldChangeTexts(comm::DWORD before, comm::DWORD after);

}  // namespace tarvik
