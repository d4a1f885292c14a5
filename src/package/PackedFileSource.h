#pragma once

#include <memory>

#include "package/MappedFileSource.h"
#include "package/OrvUnpack.h"

namespace orv {

// Whether an entry stream calls the load hook between pieces. The player's streams do, so that
// loading yields while a show plays; tools read at full speed without it.
enum class TLoadHookUse { Attach, None };

// A source over the entries of a package, with the show's file map and rotation map. Entries are
// opened through handles of their own, so streams stay valid after the source is gone and any
// number of them can be read at once on different threads.
class TPackedFileSource : public TMappedFileSource {
 public:
  ORV_CLASS_NAME(TPackedFileSource)
  // `owned`: the source frees the reader with itself; otherwise the reader must outlive it.
  TPackedFileSource(TOrvUnpack* reader, bool owned);
  ~TPackedFileSource() override;

  TOrvUnpack& Reader() const { return *m_reader; }

  // The decoded bytes of an entry, by its name in the directory (no file map): a part stream
  // over stored bytes, a memory stream with deflated bytes decoded whole, or a cipher stream for
  // enciphered bytes. None when the entry is not in the directory. Raises the part stream's
  // "Insufficient Source Size" when the entry runs past the end of the file, the decoder's error
  // for corrupt deflate data, and EPackageKeyError for an enciphered entry without a key.
  TObjectPtr<TStream> OpenEntry(std::u16string_view name, TLoadHookUse hook) const;

  // Package names match regardless of case, so pictures are shared by the upper-cased name.
  TWideString ImageKey(std::u16string_view name) override;

 protected:
  TObjectPtr<TStream> OpenUnmapped(std::u16string_view name) override;

 private:
  TOrvUnpack* m_reader;
  bool m_owned;
};

}  // namespace orv
