#pragma once

// Japanese sample text in CP932, written as bytes so that it does not depend
// on the encoding of the source or of the machine.

#include <string>
#include <string_view>

namespace tarvik::farend {

// The lines of one text block, each ending in CR LF. The first line starts
// with "No." and `number` as six digits (modulo 1,000,000), so a reader sees
// which block went missing.
std::string CP932SampleBlock(unsigned long long number);

}  // namespace tarvik::farend
