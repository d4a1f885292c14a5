// Builds a show source from an arbitrary project text and asks it for every fact the player
// asks: timings, the slide at a set of times, transitions, end actions and run-program points.
// None may crash or hang; failures to time the show are ordinary errors.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "config/IniStorage.h"
#include "foundation/MemoryStream.h"
#include "model/OrvSource.h"
#include "package/FileAccessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  orv::TMemoryStream stream;
  stream.WriteExact(data, size);
  stream.SetPosition(0);
  orv::TIniStorage document;
  try {
    if (!document.LoadFromStream(stream)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  // Playing orders are cached per project path for the whole process; one path keeps the cache
  // from growing with every input.
  if (orv::TIniSection* main = document.FindSection(u"main")) {
    if (main->FindIdent(u"ProjectFilePath") != nullptr) main->WriteString(u"ProjectFilePath", u"x");
  }
  static orv::TObjectPtr<orv::TFileAccessor> accessor = orv::CreateRealFileAccessor();
  try {
    orv::TOrvSource source(accessor.get(), false, &document);
    const std::int32_t n = source.SlideCount();
    if (n == 0) return 0;
    orv::TSlideInfo info;
    for (std::int32_t k = -3; k < n + 3 && k < 200; ++k) source.GetTiming(k, info);
    const double length = source.TotalLength();
    for (double t : {-1e300, -1.0, 0.0, 0.5, length, length + 1, 3 * length + 0.25, 1e300,
                     std::numeric_limits<double>::quiet_NaN()}) {
      source.SlideAt(t);
    }
    for (std::int32_t i = 0; i < n && i < 50; ++i) {
      source.GetTransition(i);
      source.GetEndAction(i);
      source.GetRunApp(i);
    }
  } catch (const orv::EOrvSourceError&) {
  }
  return 0;
}
