/*
 * Packs a rewrite into one self-checking run of bytes and unpacks it again. JournalText writes a
 * header with both lengths and a checksum before the path and the content, and ReadJournal takes
 * them off in the same order, so the two must change together. JournalName, JournalText and
 * ReadJournal spell the target through FullPath, so the name, the stored path and the later
 * comparison agree. No file is opened here.
 */
#include "platform/profile/RewriteJournal.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace tarvik::profile {
namespace {

// First line: the format's name and version, the lengths of the path and of
// the content, and a checksum of both; then the path, then the content.
constexpr std::string_view kMagic = "tarvik-rewrite 1 ";

// 64-bit FNV-1a: enough to tell a cut or damaged journal from a whole one.
std::uint64_t Checksum(std::string_view first, std::string_view second) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    // The parts are hashed as one run of bytes, so path and content need no joined copy.
    for (std::string_view part : {first, second}) {
        for (const char byte : part) {
            hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
        }
    }
    return hash;
}

// Makes the path absolute and drops "." and ".." as text, without following links: "a/../b.ini"
// and "b.ini" give the same result in one working folder. If the absolute path cannot be had, the
// target as given is used.
std::string FullPath(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(target, error);
    const std::u8string text = (error ? target : full).lexically_normal().u8string();
    return {text.begin(), text.end()};
}

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads one number followed by `end` from the front of text.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& number, char end, int base = 10) {
    const auto [stop, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, base);
    // A number that runs up to the end of text is refused before *stop is read, as there is no
    // character there. Overflow is refused too. With end ' ', "12 40 x" gives 12 and leaves "40
    // x".
    if (error != std::errc() || stop == text.data() + text.size() || *stop != end) return false;
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
    return true;
}

}  // namespace

std::filesystem::path JournalName(const std::filesystem::path& target) {
    const std::u8string name = target.filename().u8string();
    const std::string text = std::string(name.begin(), name.end()) + "." +
                             Hex(Checksum(FullPath(target), {})) + ".rewrite";
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string JournalText(const std::filesystem::path& target, std::string_view content) {
    const std::string path = FullPath(target);
    std::string text(kMagic);
    text.append(std::to_string(path.size()))
        .append(" ")
        .append(std::to_string(content.size()))
        .append(" ")
        .append(Hex(Checksum(path, content)))
        .append("\n")
        .append(path);
    text.append(content);
    return text;
}

JournalReading ReadJournal(std::string_view journal, const std::filesystem::path& target) {
    const JournalReading incomplete{JournalReading::Kind::Incomplete, {}};
    if (!journal.starts_with(kMagic)) return incomplete;
    journal.remove_prefix(kMagic.size());
    std::size_t pathSize = 0;
    std::size_t contentSize = 0;
    std::uint64_t checksum = 0;
    // The path's length is checked last, once all three numbers are off the front, so that the
    // split below stays within the journal.
    if (!TakeNumber(journal, pathSize, ' ') || !TakeNumber(journal, contentSize, ' ') ||
        !TakeNumber(journal, checksum, '\n', 16) || journal.size() < pathSize) {
        return incomplete;
    }
    const std::string_view path = journal.substr(0, pathSize);
    const std::string_view content = journal.substr(pathSize);
    if (content.size() != contentSize || Checksum(path, content) != checksum) return incomplete;
    // Compared only after the checksum holds, so a damaged path counts as Incomplete and not as
    // another file's.
    if (path != FullPath(target)) return {JournalReading::Kind::OtherTarget, {}};
    return {JournalReading::Kind::Complete, std::string(content)};
}

}  // namespace tarvik::profile
