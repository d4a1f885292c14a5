/*
 * Picks and opens the show for a headless job. A non-empty fileName wins and its locator is
 * returned as is, with a message when it is null. Otherwise the package file resolved from
 * exeName, or from programPath when exeName is empty, is opened. A failure writes the locator's
 * error text, or a stock message when that text is empty, then the quoted path.
 */
#include "app/CommandShow.h"

#include "foundation/Utf8.h"

namespace orv {

std::unique_ptr<TOrvShowLocator> OpenCommandShow(const std::string& fileName,
                                                 const std::string& exeName,
                                                 const std::string& programPath,
                                                 std::ostream& err) {
  std::unique_ptr<TOrvShowLocator> locator;
  if (!fileName.empty()) {
    locator = OpenProjectLocator(fileName);
    if (!locator) err << "Can`t Load .orv File\n\"" << fileName << "\"\n";
    return locator;
  }
  const std::string& path = exeName.empty() ? programPath : exeName;
  TWideString errorText;
  locator = OpenPackageLocator(ResolvePackageFile(path), errorText);
  if (!locator) {
    err << (errorText.empty() ? std::string("Can`t Load Executable") : WideToUTF8(errorText))
        << "\n\"" << path << "\"\n";
  }
  return locator;
}

}  // namespace orv
