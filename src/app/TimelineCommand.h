#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace orv {

class TCommandsStorage;
class TOrvSource;

// What "orvplay -timeline" is asked to print.
struct TTimelineRequest {
  // "-filename": a project file on disk; wins over exeName.
  std::string fileName;
  // "-exename": a program or data file carrying a package.
  std::string exeName;
  // "-seed": seeds every random generator for a reproducible run; clock-seeded otherwise.
  std::optional<std::uint64_t> seed;
  // The running program's path (a ".scr" program plays as a screen saver).
  std::string programPath;
};

// The request the command line makes: the values of "-filename", "-exename" and "-seed" (a seed
// that is not a whole number is ignored), and the process's program path.
TTimelineRequest TimelineRequestOf(const TCommandsStorage& storage);

// Writes the show's timeline: one tab-separated line per slide in playing order,
//   index  S  E  T  N  V  effect-class  effect-variant  id
// with times in milliseconds as the show source holds them and the effect columns from one new
// transition pick per slide, then "total <length>" and "repeat <mode>".
void PrintTimeline(TOrvSource& source, std::ostream& out);

// Opens the show, prints its timeline and returns the exit code: 0, or 1 after writing the reason
// to `err` when the show cannot be opened or timed. Needs no display.
int RunTimelineCommand(const TTimelineRequest& request, std::ostream& out, std::ostream& err);

}  // namespace orv
