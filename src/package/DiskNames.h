#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Turns a file name as a show's project writes it (a Windows path) into the path of a file on
// this machine:
//  - "\" separates folders, as "/" does;
//  - a name with a drive letter ("C:...") or a network name ("\\server\share...") names nothing
//    here and is not found;
//  - a name starting with one separator is taken from the root of the file system;
//  - any other name is relative to `baseFolder` (the project's folder; empty: the current folder);
//  - when the exact path does not exist, each missing part is matched without regard to case
//    against its folder, and used only when exactly one entry of that folder matches, because
//    projects are often copied from file systems that ignore case.
// Returns the path of an existing file system entry, or none. Reads folders; never throws.
[[nodiscard]] std::optional<std::string> ResolveDiskName(std::string_view name,
                                                         std::string_view baseFolder);

// Two UTF-8 file names equal without regard to case (the player's case maps). A name that is not
// valid UTF-8 equals only itself.
bool DiskNamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace orv
