/*
 * Writes and reads back a fixed list of settings, so that a test can tell which of two sets a file
 * holds. Values belong to keys by position: MakeSet makes one for each entry of kKeys, and Save
 * and Load go through the same list in the same order, so a loaded set compares directly with a
 * made one.
 */
#include "SaveFixtures.h"

#include <array>
#include <utility>

#include "platform/profile/IniFile.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;

struct Key {
    const char* section;
    const char* name;
};

// The keys the window saves.
constexpr std::array<Key, 13> kKeys{{{"Device", "Port"},
                                     {"Device", "BaudRate"},
                                     {"Device", "Parity"},
                                     {"Device", "ByteSize"},
                                     {"Device", "StopBits"},
                                     {"Device", "CTSFlow"},
                                     {"Device", "DSRFlow"},
                                     {"Device", "RTSControl"},
                                     {"Device", "DTRControl"},
                                     {"Memory", "Memory1"},
                                     {"Memory", "Memory2"},
                                     {"Memory", "Memory3"},
                                     {"Memory", "Memory4"}}};

constexpr fs::perms kWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

}  // namespace

Values MakeSet(int which, std::size_t width) {
    Values values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // With width 100, entry 2 of set 1 is "102" followed by 200 times 'n'. Entry 0 has no
        // letters, so there the numbers alone, 0 and 100, tell the sets apart.
        values.push_back(std::to_string(which * 100 + static_cast<int>(i)) +
                         std::string(i * width, which == 0 ? 'o' : 'n'));
    }
    return values;
}

void Save(const fs::path& file, const Values& values) {
    TIniFile ini(file);
    // Needs a value for each key, since values is indexed without a check.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        ini.WriteString(kKeys[i].section, kKeys[i].name, values[i]);
    }
    ini.UpdateFile();
}

Values Load(const fs::path& file) {
    const TIniFile ini(file);
    Values values;
    // MakeSet never makes "?", so a lost key makes the loaded set differ from both.
    for (const Key& key : kKeys) values.push_back(ini.ReadString(key.section, key.name, "?"));
    return values;
}

bool OnlyTheFile(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path() != file) return false;
    }
    return true;
}

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    fs::permissions(folder_, kWrite, fs::perm_options::remove);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace tarvik::testutil
