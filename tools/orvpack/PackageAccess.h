#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Options.h"
#include "foundation/CommonObject.h"
#include "package/OrvUnpack.h"
#include "package/PackageKey.h"
#include "package/PackedFileSource.h"

namespace orv::orvpack {

// The key from --key, else from ORV_PACKAGE_KEY.
TPackageKeySetting KeySetting(const TCommandLine& line);

struct TOpenedPackage {
  TOrvUnpack* reader = nullptr;  // owned by the source
  TRef<TPackedFileSource> source;
};

// Opens a package through the player's reader; raises TToolError with the reader's text
// ("Slideshow File not Found", "Slide-show File Damaged") or "not a show package".
TOpenedPackage OpenPackage(const std::string& path, const TCommandLine& line);

// The decoded entry without load-hook yields; raises TToolError when it is missing or unreadable.
TObjectPtr<TStream> OpenEntryOrFail(TOpenedPackage& package, std::u16string_view name);

// Hands the whole stream to `write` in large pieces.
void CopyStream(TStream& stream, const std::function<void(const void*, size_t)>& write);

}  // namespace orv::orvpack
