#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "package/ShowLocator.h"

namespace orv {

// Opens the show named on the command line for a headless job (-timeline, -render): the project
// file when fileName is set, else the package of exeName, else the package appended to the
// program itself. On failure writes the player's message and the path to err and returns null.
std::unique_ptr<TOrvShowLocator> OpenCommandShow(const std::string& fileName,
                                                 const std::string& exeName,
                                                 const std::string& programPath, std::ostream& err);

}  // namespace orv
