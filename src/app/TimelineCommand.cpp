/*
 * Prints a show's timeline as text without a display. RunTimelineCommand seeds the random
 * generators, opens the show and builds its source, and PrintTimeline writes one tab-separated
 * line per slide followed by the total and repeat lines. Any exception becomes a message on `err`
 * and exit code 1.
 */
#include "app/TimelineCommand.h"

#include <charconv>
#include <memory>

#include "app/CommandShow.h"
#include "app/CommandsStorage.h"
#include "app/ProcessValues.h"
#include "foundation/Utf8.h"
#include "model/OrvSource.h"
#include "package/ShowLocator.h"

namespace orv {

namespace {

// Shortest text that reads back as the same double: whole milliseconds print without a point.
std::string TimeText(double ms) {
  char buffer[64];
  // std::to_chars without a format gives the shortest text that reads back as the same value:
  // 1500.0 prints "1500" and 0.25 prints "0.25".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, ms);
  return std::string(buffer, result.ptr);
}

// Ids come from the project: tabs and line breaks would break the columns.
std::string IdText(const TWideString& id) {
  std::string text;
  // Multi-byte UTF-8 sequences never contain these three bytes, so only real tabs and line breaks
  // are escaped.
  for (char c : WideToUTF8(id)) {
    switch (c) {
      case '\t':
        text += "\\t";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      default:
        text += c;
    }
  }
  return text;
}

}  // namespace

TTimelineRequest TimelineRequestOf(const TCommandsStorage& storage) {
  TTimelineRequest request;
  storage.GetSwitchValue("filename", 0, request.fileName);
  storage.GetSwitchValue("exename", 0, request.exeName);
  std::string seed;
  if (storage.GetSwitchValue("seed", 0, seed)) {
    std::uint64_t value = 0;
    // The value is parsed as unsigned 64-bit: "-1", "12a" or an empty value leave the seed unset.
    const auto result = std::from_chars(seed.data(), seed.data() + seed.size(), value);
    if (result.ec == std::errc() && result.ptr == seed.data() + seed.size()) request.seed = value;
  }
  request.programPath = ProgramPath();
  return request;
}

void PrintTimeline(TOrvSource& source, std::ostream& out) {
  const std::int32_t count = source.SlideCount();
  if (count == 0) throw EOrvSourceError(TOrvSource::kNoSlidesMessage);
  for (std::int32_t k = 0; k < count; ++k) {
    TSlideInfo info;
    source.GetTiming(k, info);
    // One pick is made per printed slide, so the effect columns follow the seed when one is given.
    const TTransition transition = source.GetTransition(k);
    out << k << '\t' << TimeText(info.start) << '\t' << TimeText(info.end) << '\t'
        << TimeText(info.transitionIn) << '\t' << TimeText(info.nextTransition) << '\t'
        << TimeText(info.visibleEnd) << '\t' << transition.effectClass << '\t'
        << transition.effectType << '\t' << IdText(info.id) << '\n';
  }
  out << "total " << TimeText(source.TotalLength()) << '\n';
  out << "repeat " << RepeatModeText(source.RepeatMode()) << '\n';
}

int RunTimelineCommand(const TTimelineRequest& request, std::ostream& out, std::ostream& err) {
  if (request.seed) SetProcessRandomSeed(*request.seed);
  try {
    std::unique_ptr<TOrvShowLocator> locator =
        OpenCommandShow(request.fileName, request.exeName, request.programPath, err);
    if (!locator) return 1;
    TOrvSource source(&locator->Accessor(), false, locator->Project(), request.programPath);
    PrintTimeline(source, out);
    // The output is flushed before returning 0, so the whole timeline is written before the exit
    // code is acted on.
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

}  // namespace orv
