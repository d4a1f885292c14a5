/*
 * Maps a Windows major and minor version with its service text to the player's operating-system
 * codes, and tests the running system's code against a set; that code is always the later-systems
 * one.
 */
#include "foundation/OSVersion.h"

namespace orv {

int OSCodeFor(unsigned major, unsigned minor, std::string_view serviceText) {
  switch (major) {
    case 3:
      return kOSWinNT3;
    case 4:
      if (minor <= 9) return kOSWin95;
      // Major 4 with minor 10 to 89 is 98; the service text "A" picks the second edition, so 4.10
      // with "A" gives 4.
      if (minor <= 89) return serviceText == "A" ? kOSWin98SE : kOSWin98;
      return kOSWinMe;
    case 5:
      if (minor == 0) return kOSWin2000;
      if (minor == 1) return kOSWinXP;
      if (minor == 2) return kOSWin2003;
      return kOSUnknown;
    default:
      return kOSLater;
  }
}

int GetOSCode() {
  return kOSLater;
}

bool IsOSCodeIn(std::initializer_list<int> codes) {
  const int code = GetOSCode();
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace orv
