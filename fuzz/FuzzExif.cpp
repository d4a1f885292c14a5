// Feeds arbitrary bytes to the EXIF reader. It must keep what it finds and stop quietly at any
// fault, never crash, read outside the input or hang.
#include <cstddef>
#include <cstdint>

#include "foundation/MemoryStream.h"
#include "graphics/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  if (size > (1 << 20)) return 0;
  TMemoryStream stream;
  if (size > 0) stream.WriteExact(data, size);
  stream.SetPosition(0);
  TExif exif;
  exif.ReadFromStream(stream);
  volatile size_t sink =
      exif.Description().size() + exif.DateTime().size() + exif.UserComment().size();
  (void)sink;
  return 0;
}
