#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::orvpack {

// The relative path an entry is extracted to, as its parts: "\" and "/" separate, a drive
// ("C:") becomes its letter, and empty, "." and ".." parts are dropped, so the path stays inside
// the target folder whatever the name. Empty when the name names no file.
std::vector<std::string> ExtractPathParts(std::string_view name);

}  // namespace orv::orvpack
