// A settings file of any bytes: reading gives values or defaults, a value
// written reads back, and the write changes no other value.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/profile/PrivateProfile.h"

namespace {

namespace fs = std::filesystem;

struct Key {
    std::string_view section;
    std::string_view key;
};

// The fuzz target writes only to the first four rows and reads all six. Each row must name a
// different entry, even ignoring case, or one write would change two values and fail the final
// comparison.
constexpr std::array<Key, 6> kKeys{{{"Device", "Port"},
                                    {"Device", "BaudRate"},
                                    {"Memory", "Memory1"},
                                    {"memory", "MEMORY2"},
                                    {"A", "a"},
                                    {"", ""}}};

constexpr std::string_view kDefault = "<default>";

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG and the fuzzer
// records the input as a crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

// One file per fuzzing process, in TMPDIR (a RAM disk keeps it fast).
const fs::path& FuzzFile() {
    static const fs::path file = [] {
        // The process id keeps fuzzing jobs that run side by side from overwriting each other's
        // file.
        fs::path path = fs::temp_directory_path() /
                        ("tarvik-profile-fuzz-" + std::to_string(::getpid()) + ".ini");
        std::atexit([] { fs::remove(FuzzFile()); });
        return path;
    }();
    return file;
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(stream));
}

std::array<std::string, kKeys.size()> ReadAll(const fs::path& file) {
    std::array<std::string, kKeys.size()> values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        values[i] = tarvik::GetPrivateProfileString(kKeys[i].section, kKeys[i].key, kDefault, file);
        Check(values[i].size() <= 2047 || values[i] == kDefault);
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& file = FuzzFile();
    // Truncating the file here removes what the previous input and its write left, so a failure
    // depends on this input alone.
    WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::array<std::string, kKeys.size()> before = ReadAll(file);

    // Taken from the input's size so that a saved input repeats the same write: 10 bytes give
    // index 2, Memory1.
    const std::size_t written = size % 4;  // one of the first four keys
    Check(tarvik::WritePrivateProfileString(kKeys[written].section, kKeys[written].key, " \"v=1\" ",
                                            file));
    // The outer blanks and the pair of quotes are gone when the value is read back, while the
    // equals sign inside stays.
    before[written] = "v=1";
    // One comparison covers both promises: the written key has its new value and the other five
    // are as before.
    Check(ReadAll(file) == before);
    return 0;
}
