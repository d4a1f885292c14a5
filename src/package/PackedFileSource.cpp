/*
 * Opens package entries as streams: each open finds the entry in the reader's directory, takes a
 * fresh handle on the package file and puts a part stream over the entry's bytes. Deflated entries
 * are decoded whole into memory, enciphered ones get a cipher stream over the part stream, and
 * stored ones return the part stream itself.
 */
#include "package/PackedFileSource.h"

#include "foundation/CaseFold.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "package/CryptStream.h"
#include "package/InflateStream.h"
#include "package/LoadHook.h"
#include "package/PartialStream.h"

namespace orv {

namespace {

// Piece size the file sources ask for; the part stream cuts it to its hooked maximum.
constexpr int32_t kHookedPieceBytes = 32768;

// The part stream cuts the 32,768 request to 256 bytes while a show plays; the hook gets no data
// pointer.
void AttachHook(TPartialStream& stream) {
  stream.SetHook(kHookedPieceBytes, &CallLoadHook, nullptr);
}

}  // namespace

TPackedFileSource::TPackedFileSource(TOrvUnpack* reader, bool owned)
    : m_reader(reader), m_owned(owned) {
  OrvAssert(m_reader != nullptr, "A packed source needs a reader");
}

TPackedFileSource::~TPackedFileSource() {
  if (m_owned) delete m_reader;
}

TWideString TPackedFileSource::ImageKey(std::u16string_view name) {
  return UpperCase(name);
}

TObjectPtr<TStream> TPackedFileSource::OpenUnmapped(std::u16string_view name) {
  return OpenEntry(name, TLoadHookUse::Attach);
}

TObjectPtr<TStream> TPackedFileSource::OpenEntry(std::u16string_view name,
                                                 TLoadHookUse hook) const {
  const std::optional<TEntryInfo> entry = m_reader->FindEntry(name);
  if (!entry) return nullptr;
  TObjectPtr<TFileStream> file = m_reader->OpenPackageFile();
  if (!file) return nullptr;

  // The part stream owns the fresh handle and seeks it to the entry's start; an entry that runs
  // past the end of the file raises here.
  auto part = std::make_unique<TPartialStream>(TObjectPtr<TStream>(file.release()), entry->size,
                                               entry->position);
  switch (entry->method) {
    case TStorageMethod::Deflate: {
      // Decoded whole at once: the size of the decoded bytes is known only by decoding them.
      auto memory = std::make_unique<TMemoryStream>();
      {
        TInflateStream inflate(*part, -1);
        memory->LoadFrom(inflate);
      }
      // The package handle is released once decoding ends, so the returned stream holds only
      // memory.
      part.reset();
      const int64_t size = memory->GetSize();
      // Offset 0 and the decoded size make the window cover the whole memory stream, so the hook
      // attaches as it does for the other methods.
      auto whole =
          std::make_unique<TPartialStream>(std::unique_ptr<TStream>(memory.release()), size, 0);
      if (hook == TLoadHookUse::Attach) AttachHook(*whole);
      return TObjectPtr<TStream>(whole.release());
    }
    case TStorageMethod::Cipher: {
      const TPackageKeySetting& key = m_reader->Key();
      // A missing key raises instead of returning none, so a caller can tell an enciphered entry
      // from an absent one.
      if (!key.key) {
        throw EPackageKeyError("Entry \"" + WideToUTF8(name) + "\" is enciphered and " +
                               key.problem);
      }
      if (hook == TLoadHookUse::Attach) AttachHook(*part);
      return TObjectPtr<TStream>(
          new TCryptStream(std::unique_ptr<TStream>(part.release()), *key.key));
    }
    case TStorageMethod::Stored:
      break;
  }
  if (hook == TLoadHookUse::Attach) AttachHook(*part);
  return TObjectPtr<TStream>(part.release());
}

}  // namespace orv
