/*
 * Builds and parses names of the form ".<name>.<process id>.<n>.tmp". TempFileOwner undoes
 * TempFileName, and both take the front part from NamePrefix, so a change to the form must be made
 * in both.
 */
#include "platform/profile/TempFileName.h"

#include <charconv>
#include <string_view>

namespace tarvik::profile {
namespace {

std::string NamePrefix(const std::filesystem::path& target) {
    const std::u8string name = target.filename().u8string();
    return "." + std::string(name.begin(), name.end()) + ".";
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}

}  // namespace

std::filesystem::path TempFileName(const std::filesystem::path& target, unsigned long processId,
                                   unsigned counter) {
    const std::string name =
        NamePrefix(target) + std::to_string(processId) + "." + std::to_string(counter) + ".tmp";
    // Going through char8_t has the bytes read as UTF-8 on every platform, matching u8string
    // above.
    const std::filesystem::path file(std::u8string(name.begin(), name.end()));
    return target.has_parent_path() ? target.parent_path() / file : file;
}

std::optional<unsigned long> TempFileOwner(const std::filesystem::path& target,
                                           const std::filesystem::path& candidate) {
    const std::u8string name8 = candidate.filename().u8string();
    std::string_view name(reinterpret_cast<const char*>(name8.data()), name8.size());
    const std::string prefix = NamePrefix(target);
    constexpr std::string_view suffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    // For target "a.ini", ".a.ini.4120.7.tmp" leaves "4120.7". In ".a.ini.tmp" prefix and suffix
    // share a dot, so the count wraps and substr stops at the end, leaving "tmp", which has no dot
    // and is refused below.
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = name.find('.');
    if (dot == name.npos || !AllDigits(name.substr(0, dot)) || !AllDigits(name.substr(dot + 1))) {
        return std::nullopt;
    }
    unsigned long processId = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, processId);
    // Digits alone can still be too large for an unsigned long; such a name has no owner.
    if (error != std::errc() || end != name.data() + dot) return std::nullopt;
    return processId;
}

}  // namespace tarvik::profile
