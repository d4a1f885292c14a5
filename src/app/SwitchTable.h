#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/CommandsStorage.h"
#include "platform/Display.h"

namespace orv {

enum class TSwitchForm {
  Switch,           // "-name"
  SwitchWithValue,  // "-name value"
  RawParameter,     // compared as a whole ("-startup", "/s")
};

enum class TSwitchNeeds {
  Display,   // the run needs a display
  Headless,  // the switch asks for off-screen work: the run goes on without a display
};

// One switch or raw parameter the player reads. New switches are new rows.
struct TSwitchInfo {
  std::string_view name;  // without the leading "-" for switches; whole text for raw parameters
  TSwitchForm form;
  std::string_view valueName;  // shown in the help ("path", "n"); empty without a value
  std::string_view help;       // one line
  TSwitchNeeds needs = TSwitchNeeds::Display;
};

std::span<const TSwitchInfo> SwitchTable();

// Whether the command line holds a switch that asks for off-screen work.
bool WantsHeadlessRun(const TCommandsStorage& storage);

// The "--help" text: a usage line and one line per table row.
std::string HelpText(std::string_view programName);

// The monitor to play on: the 1-based "-display" value when it names one of the monitors,
// otherwise the primary one (looked for from the last index down to 1; index 0 when none of
// those is primary). 0 when there are no monitors.
size_t ChooseMonitor(const TCommandsStorage& storage,
                     std::span<const platform::TMonitorInfo> monitors);

}  // namespace orv
