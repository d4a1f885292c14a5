// Any bytes go through the text readers and the parser; what loads is read with the typed readers
// and saved, and the saved text must load and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/IniFile.h"
#include "config/TextReader.h"
#include "foundation/MemoryStream.h"

using namespace orv;

namespace {

std::string SaveBytes(const TIniStorage& document, bool& ok) {
  TMemoryStream out;
  ok = document.SaveToStream(out);
  return std::string(reinterpret_cast<const char*>(out.Memory()),
                     static_cast<size_t>(out.GetSize()));
}

void ReadEverything(const TIniStorage& document) {
  int32_t ints[4];
  for (const TCommonIniItem* item = document.First(); item != nullptr; item = item->Next()) {
    const auto* section = dynamic_cast<const TCommonIniSection*>(item);
    if (section == nullptr) continue;
    for (const TCommonIniItem* line = section->First(); line != nullptr; line = line->Next()) {
      const auto* ident = dynamic_cast<const TIniIdent*>(line);
      if (ident == nullptr) continue;
      const TWideString key(ident->Key());
      (void)section->ReadInt(key, 0);
      (void)section->ReadReal(key, 0);
      (void)section->ReadRGBA(key, 0);
      (void)section->ReadIntList(key, ints);
      if (section->FindIdent(key) == nullptr) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  TMemoryStream stream;
  if (size != 0) stream.WriteExact(data, size);
  stream.SetPosition(0);
  TIniFile document;
  try {
    document.LoadFromStream(stream);
  } catch (const EStreamReadError&) {
    return 0;
  } catch (const EInvalidChar&) {
    return 0;
  }
  ReadEverything(document);
  bool ok = false;
  const std::string first = SaveBytes(document, ok);
  if (!ok) return 0;  // a high surrogate before a non-surrogate cannot be written as UTF-8
  TMemoryStream again;
  again.WriteExact(first.data(), first.size());
  again.SetPosition(0);
  TIniFile reloaded;
  reloaded.LoadFromStream(again);
  if (SaveBytes(reloaded, ok) != first || !ok) std::abort();
  return 0;
}
