/*
 * Passes names to the disk-file helpers with an empty second argument, both for opening and for
 * image keys.
 */
#include "package/RealFileSource.h"

#include "package/MappedFileSource.h"

namespace orv {

TObjectPtr<TStream> TRealFileSource::Open(std::u16string_view name) {
  return OpenDiskFile(name, std::string());
}

TWideString TRealFileSource::ImageKey(std::u16string_view name) {
  return DiskImageKey(name, std::string());
}

}  // namespace orv
