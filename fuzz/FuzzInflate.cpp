// Feeds arbitrary bytes through the raw-deflate decoding stream and the whole-buffer inflater.
// Neither may crash or hang; when both decode the input completely they must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/MemoryStream.h"
#include "package/InflateStream.h"
#include "package/Inflator.h"
#include "package/ZStream.h"

namespace {

// Output is capped so that a highly compressible input cannot make a run slow.
constexpr size_t kMaxOutputBytes = 8 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  if (size == 0) return 0;
  // The first byte chooses the read size, so short and long reads are both explored.
  const size_t piece = 1 + static_cast<size_t>(data[0]) * 37;
  TMemoryStream source;
  source.WriteExact(data + 1, size - 1);

  std::vector<uint8_t> streamed;
  bool streamComplete = false;
  try {
    source.SetPosition(0);
    TInflateStream stream(source, -1);
    std::vector<uint8_t> buffer(piece);
    while (streamed.size() < kMaxOutputBytes) {
      const size_t got = stream.Read(buffer.data(), piece);
      if (got == 0) break;
      streamed.insert(streamed.end(), buffer.begin(), buffer.begin() + got);
    }
    streamComplete = stream.Finished();
    if (stream.GetPosition() != static_cast<int64_t>(streamed.size())) std::abort();
  } catch (const EZLibError&) {
  } catch (const EStreamError&) {
  }

  bool wholeComplete = false;
  TMemoryStream whole;
  try {
    source.SetPosition(0);
    TInflator().InflateAll(source, whole);
    wholeComplete = true;
  } catch (const EZLibError&) {
  } catch (const EStreamError&) {
  }

  if (streamComplete && wholeComplete) {
    if (whole.GetSize() != static_cast<int64_t>(streamed.size())) std::abort();
    for (size_t i = 0; i < streamed.size(); ++i) {
      if (whole.Memory()[i] != streamed[i]) std::abort();
    }
  }
  return 0;
}
