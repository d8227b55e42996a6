#pragma once

// Runs a piece of a test in a child process, where what the process changes
// (its user, its environment, its limits) stays behind when it ends.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik::testutil {

// Runs action in a child process and returns the text it gave, or nothing
// when the child did not end normally. As root the child first becomes the
// user "nobody", so that folder permissions hold for it as for any user.
std::optional<std::string> RunAsUser(const std::function<std::string()>& action);

// In a child process just forked: as root, becomes the user RunAsUser's
// child runs as. False when that failed.
bool BecomeChildUser();

// Hands a file or folder to the user RunAsUser's child runs as (as root: to
// nobody; otherwise it stays the current user's).
void GiveToChildUser(const std::filesystem::path& path);

// Lets the child's user reach paths inside folder.
void OpenToChildUser(const std::filesystem::path& folder);

}  // namespace tarvik::testutil
