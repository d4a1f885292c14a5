// Any UTF-16 text goes through the action parser; a recognised action keeps an argument that is a
// piece of the text, and a slide number only for "gotoslide(".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "viewer/ActionInfo.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TWideString text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const TOrvActionInfo info = ParseAction(text);
  if (info.Kind > actChangePrinter) std::abort();
  if (info.Kind == actNone && (info.Number != 0 || !info.Text.empty())) std::abort();
  if (info.Text.size() > text.size() || text.find(info.Text) == TWideString::npos) std::abort();
  if (info.Kind != actGotoSlide && info.Number != 0) std::abort();
  return 0;
}
