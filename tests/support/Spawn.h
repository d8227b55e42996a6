#pragma once

// Test support: starting another program, as a far end or as the other user
// of a device, and reading what it wrote.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testsupport {

// Starts `args` (args[0] a path, or a name looked up in PATH) with its
// output and error going to `output`, and without the descriptors in
// `withheld`. Gives its process id, or -1 when it could not be started.
pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& output,
            const std::vector<int>& withheld = {});

// Waits for `pid` to end and gives its exit code; -1 when it ended by a
// signal, or did not end within the patience limit (it is then killed).
int AwaitExit(pid_t pid);

// The whole content of `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace tarvik::testsupport
