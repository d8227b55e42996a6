#pragma once

// A file system of 1 MiB in memory (tmpfs), for tests of a full disk. Mounting
// needs root; Mounted() tells whether it worked and Error() why not.

#include <filesystem>
#include <string>

namespace tarvik::testutil {

class SmallFileSystem {
  public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string error_ = "no temporary folder";
};

}  // namespace tarvik::testutil
