/*
 * Shared helpers for the orvpack commands: resolving the key from --key or the environment,
 * opening a package with it, opening one entry with readable errors, and copying a stream to a
 * sink piece by piece.
 */
#include "PackageAccess.h"

#include <memory>

#include "foundation/Utf8.h"

namespace orv::orvpack {

TPackageKeySetting KeySetting(const TCommandLine& line) {
  // An explicit --key must parse, failing with exit status 2; without one the environment's
  // setting is returned as it is, which may carry no key.
  if (line.keyGiven) {
    TPackageKeySetting setting = PackageKeyFromText(line.key, "--key");
    if (!setting.key) throw TToolError{setting.problem, 2};
    return setting;
  }
  return PackageKeyFromEnvironment();
}

TOpenedPackage OpenPackage(const std::string& path, const TCommandLine& line) {
  auto reader = std::make_unique<TOrvUnpack>(path, KeySetting(line));
  if (!reader->IsOpen()) {
    // An empty LastError gets a generic text, so the message never ends with a bare colon.
    const std::string text =
        reader->LastError().empty() ? "not a show package" : WideToUTF8(reader->LastError());
    throw TToolError{path + ": " + text};
  }
  TOpenedPackage package;
  package.reader = reader.get();
  package.source = MakeRef<TPackedFileSource>(reader.release(), true);
  return package;
}

TObjectPtr<TStream> OpenEntryOrFail(TOpenedPackage& package, std::u16string_view name) {
  TObjectPtr<TStream> stream;
  try {
    stream = package.source->OpenEntry(name, TLoadHookUse::None);
  } catch (const TCommonException& e) {
    throw TToolError{"\"" + WideToUTF8(name) + "\": " + e.Message()};
  }
  // A null stream without an exception means the name is not in the package.
  if (!stream) throw TToolError{"\"" + WideToUTF8(name) + "\": no such entry"};
  return stream;
}

void CopyStream(TStream& stream, const std::function<void(const void*, size_t)>& write) {
  // Reads 1 MiB at a time until Read returns 0, so the sink receives pieces of at most that size
  // and an empty entry never calls it.
  constexpr size_t kPiece = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  for (;;) {
    const size_t n = stream.Read(buffer.get(), kPiece);
    if (n == 0) break;
    write(buffer.get(), n);
  }
}

}  // namespace orv::orvpack
