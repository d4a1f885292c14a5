#pragma once

#include <string>

#include "package/FileSource.h"

namespace orv {

// A source over plain files: names resolve as ResolveDiskName says, relative ones against the
// current folder. Used by the common accessor for files outside any show.
class TRealFileSource : public TFileSource {
 public:
  ORV_CLASS_NAME(TRealFileSource)

  // Opens the file read-only; none when it is missing or cannot be opened (errors are swallowed).
  TObjectPtr<TStream> Open(std::u16string_view name) override;
  // The exact path of the file, so pictures that differ only in case on disk are not confused.
  TWideString ImageKey(std::u16string_view name) override;
};

}  // namespace orv
