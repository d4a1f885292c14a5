#pragma once

#include <initializer_list>
#include <string_view>

namespace orv {

// Operating-system codes: 1 Windows 95 or NT 4, 3 Windows 98, 4 Windows 98 SE, 5 Windows Me,
// 6 NT 3, 7 Windows 2000, 8 Windows XP, 9 Windows Server 2003, 10 later systems, 0 not
// recognised. Stored shows and option texts compare against these numbers.
enum : int {
  kOSUnknown = 0,
  kOSWin95 = 1,
  kOSWin98 = 3,
  kOSWin98SE = 4,
  kOSWinMe = 5,
  kOSWinNT3 = 6,
  kOSWin2000 = 7,
  kOSWinXP = 8,
  kOSWin2003 = 9,
  kOSLater = 10,
};

// The code for a version triple ("A" as the service text marks the second edition of 98).
int OSCodeFor(unsigned major, unsigned minor, std::string_view serviceText);

// The code of the running system. Linux counts among the later systems: 10.
int GetOSCode();
bool IsOSCodeIn(std::initializer_list<int> codes);

}  // namespace orv
