#pragma once

// What the tests of a save cut short share: two sets of the settings the
// window saves that differ in every key, saving and loading them, and
// folders that take no new file.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testutil {

using Values = std::vector<std::string>;

// The set numbered which (0 or 1); each value holds about `width`
// characters per key position.
Values MakeSet(int which, std::size_t width = 100);

void Save(const std::filesystem::path& file, const Values& values);
Values Load(const std::filesystem::path& file);

// Whether file is all its folder holds.
bool OnlyTheFile(const std::filesystem::path& file);

// Takes the write permission of a folder away while it lives, so that the
// folder can be removed again afterwards.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    std::filesystem::path folder_;
};

}  // namespace tarvik::testutil
