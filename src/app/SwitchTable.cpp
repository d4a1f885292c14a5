/*
 * Holds the table of every switch the player reads and answers three questions from it: whether
 * the run may go on without a display, what the help text says, and which monitor to play on. Row
 * order is the order of the help lines, and only rows marked Headless affect WantsHeadlessRun.
 */
#include "app/SwitchTable.h"

namespace orv {

namespace {

// These names are what TCommandsStorage is asked for. Raw parameters keep their whole text, so
// "/s" and "/S" are separate rows.
constexpr TSwitchInfo kSwitches[] = {
    {"filelog", TSwitchForm::Switch, "", "log to a new .log file next to the program"},
    {"log", TSwitchForm::Switch, "",
     "collect the log in memory and save it to the .log file at exit"},
    {"exename", TSwitchForm::SwitchWithValue, "path", "play the show of another program file"},
    {"filename", TSwitchForm::SwitchWithValue, "path",
     "play a project file on disk (preview); wins over -exename"},
    {"slide", TSwitchForm::SwitchWithValue, "n", "start at slide n (1-based)"},
    {"display", TSwitchForm::SwitchWithValue, "n",
     "play on monitor n (1-based); otherwise the primary monitor"},
    {"ownerwnd", TSwitchForm::SwitchWithValue, "id",
     "window of the parent instance (appended by the parent as the last parameter)"},
    {"noexclusive", TSwitchForm::Switch, "", "never use exclusive full-screen mode"},
    {"gdi", TSwitchForm::Switch, "", "always use the software renderer"},
    {"resize", TSwitchForm::Switch, "", "give windowed shows a resizable frame"},
    {"desktopalign", TSwitchForm::Switch, "",
     "fit and centre a windowed show on the whole desktop instead of one monitor"},
    {"cover", TSwitchForm::Switch, "",
     "scale slides to cover the output instead of fitting into it"},
    {"timeline", TSwitchForm::Switch, "",
     "print the show's timeline (one line per slide) and exit; no display needed",
     TSwitchNeeds::Headless},
    {"render", TSwitchForm::SwitchWithValue, "dir",
     "write the frames at the times of -at (ms, comma-separated) as PNG files into dir and exit; "
     "-size WxH sets the frame size; no display needed",
     TSwitchNeeds::Headless},
    {"at", TSwitchForm::SwitchWithValue, "t1,t2,...", "show times in ms for -render"},
    {"size", TSwitchForm::SwitchWithValue, "WxH", "frame size for -render"},
    {"seed", TSwitchForm::SwitchWithValue, "n", "seed the random choices for a reproducible run"},
    {"-startup", TSwitchForm::RawParameter, "", "run as the startup window of a parent instance"},
    {"/s", TSwitchForm::RawParameter, "", "run the show of a screen-saver program (.scr)"},
    {"/S", TSwitchForm::RawParameter, "", "the same as /s"},
};

}  // namespace

std::span<const TSwitchInfo> SwitchTable() {
  return kSwitches;
}

bool WantsHeadlessRun(const TCommandsStorage& storage) {
  for (const TSwitchInfo& info : kSwitches) {
    if (info.needs != TSwitchNeeds::Headless) continue;
    // Raw parameters are matched as whole parameters and the others as switches, so -timeline or
    // -render anywhere on the command line lets the run go on without a display.
    bool present = info.form == TSwitchForm::RawParameter ? storage.HasParameter(info.name)
                                                          : storage.HasSwitch(info.name);
    if (present) return true;
  }
  return false;
}

std::string HelpText(std::string_view programName) {
  std::string text = "Usage: ";
  text += programName;
  text += " [switches]\n\nSwitches (any case; a value follows its switch):\n";
  for (const TSwitchInfo& info : kSwitches) {
    std::string left = "  ";
    if (info.form != TSwitchForm::RawParameter) left += '-';
    left += info.name;
    if (!info.valueName.empty()) {
      left += " <";
      left += info.valueName;
      left += '>';
    }
    // The switch column is 24 characters wide: "  -filename <path>" (18) is padded to 24, and a
    // longer entry gets one space so the help text never runs into it.
    if (left.size() < 24)
      left.resize(24, ' ');
    else
      left += ' ';
    text += left;
    text += info.help;
    text += '\n';
  }
  // These two are not table rows; their text is laid out by hand in the same 24-character column.
  text += "  --help                show this text\n";
  text += "  --version             show the version\n";
  return text;
}

size_t ChooseMonitor(const TCommandsStorage& storage,
                     std::span<const platform::TMonitorInfo> monitors) {
  const size_t count = monitors.size();
  if (count == 0) return 0;
  std::string value;
  if (storage.GetSwitchValue("display", 0, value)) {
    int32_t number = ValueAsInteger(value, 0);
    // With three monitors, "-display 2" gives index 1, while "-display 0" or "-display 4" falls
    // back to the primary monitor.
    if (number >= 1 && static_cast<size_t>(number) <= count) return static_cast<size_t>(number) - 1;
  }
  // The loop stops before index 0, so the answer is 0 with a single monitor or when no monitor
  // above index 0 is primary.
  for (size_t i = count - 1; i >= 1; --i)
    if (monitors[i].primary) return i;
  return 0;
}

}  // namespace orv
