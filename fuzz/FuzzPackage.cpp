// Arbitrary file bytes as a package: open it, list it, read every entry, and locate a show in it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/CommonException.h"
#include "package/OrvUnpack.h"
#include "package/PackedFileSource.h"
#include "package/ShowLocator.h"

namespace {
constexpr size_t kMaxInputBytes = 1 << 20;
// A deflated entry is decoded whole into memory; a small stored size keeps that bounded.
constexpr int64_t kMaxDeflatedBytes = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  if (size > kMaxInputBytes) return 0;
  static const std::string path = "/tmp/orv_fuzz_package_" + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  auto* reader =
      new TOrvUnpack(path, PackageKeyFromText("0123456789abcdef0123456789abcdef", "key"));
  TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader, true);
  char buffer[4096];
  for (const TWideString& name : reader->EntryNames()) {
    const std::optional<TEntryInfo> entry = reader->FindEntry(name);
    if (entry && entry->method == TStorageMethod::Deflate && entry->size > kMaxDeflatedBytes) {
      continue;
    }
    try {
      if (TObjectPtr<TStream> stream = source->OpenEntry(name, TLoadHookUse::None)) {
        while (stream->Read(buffer, sizeof(buffer)) > 0) {
        }
      }
    } catch (const TCommonException&) {
      // Damaged entries raise stream and decoder errors: the expected answer.
    }
  }
  TWideString error;
  if (reader->IsOpen() && reader->Trailer().fileSize < 65536) {
    std::unique_ptr<TOrvShowLocator> locator = OpenPackageLocator(path, error);
  }
  return 0;
}
