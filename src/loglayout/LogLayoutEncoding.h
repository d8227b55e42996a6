#pragma once

// The text mode's units in each encoding: how the log's bytes group into
// characters and CR LF pairs, how many columns each takes, and what it shows.
// A byte sequence that is no character (by TextSequenceAt: invalid, or an
// unassigned code) shows as one U+FFFD, so every byte of the log shows up.
// Characters are looked up in tables built once, never converted one by one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "loglayout/TextUnit.h"
#include "platform/codepage/TextEncoding.h"

namespace tarvik {

// The unit at the start of some bytes.
struct FoundUnit {
    TextUnit unit;
    // The end of the bytes cut the unit short: the bytes after them may still
    // complete it (at the end of the log it stands as it is, one U+FFFD).
    bool cut;
};

class TextCodec {
  public:
    // No unit in any encoding takes more bytes.
    static constexpr std::size_t kMaxUnitBytes = 4;

    virtual ~TextCodec() = default;
    // True when `byte` is a unit of one half-width column by itself, whatever
    // follows it (ASCII but CR, and bytes that start no sequence): the fast
    // path of the layout, by table.
    bool StandsAlone(std::uint8_t byte) const { return alone_[byte]; }
    // The most bytes a unit takes in this encoding.
    virtual std::size_t MaxUnitBytes() const = 0;
    // The unit at the start of `bytes` (not empty).
    virtual FoundUnit UnitAt(std::span<const std::uint8_t> bytes) const = 0;
    // The character of a unit that is not a line break, from its bytes.
    virtual TextChar Decode(std::span<const std::uint8_t> unit) const = 0;

  protected:
    explicit TextCodec(TextEncoding encoding);

  private:
    std::array<bool, 256> alone_{};
};

// The codec of `encoding`, made once.
const TextCodec& TextCodecOf(TextEncoding encoding);

}  // namespace tarvik
