#pragma once

#include <functional>
#include <string_view>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"
#include "package/FileSource.h"

namespace orv {

// Asked for a name the source has no stream of; returns a stream or none. Set by a caller for the
// time of one call (text objects generate missing font caches this way).
using TStreamFallback = std::function<TObjectPtr<TStream>(std::u16string_view name)>;

// Rewrites the stream of the accessor's StartupName (the startup window's project). Returns a new
// stream that replaces the first, or none to keep it. Set once by the application at start-up.
using TStartupTransformation = std::function<TObjectPtr<TStream>(TStream& stream)>;
void SetStartupTransformation(TStartupTransformation transformation);

// Everything a show needs by name is fetched through an accessor: streams (OpenStream) and shared
// decoded pictures (OpenImage, ImageHandle.h). Owned by one owner (the show locator, a slide
// host); holds one reference to its source, which may be shared with clones and picture handles.
// An accessor may be used from several threads at once: the source serialises its Open.
class TFileAccessor : public TCommonObject {
 public:
  ORV_CLASS_NAME(TFileAccessor)
  explicit TFileAccessor(TRef<TFileSource> source);

  TFileSource& Source() const { return *m_source; }
  const TRef<TFileSource>& SourceRef() const { return m_source; }

  // A new accessor on the same source; the fallback and StartupName are not copied.
  virtual TObjectPtr<TFileAccessor> Clone() const;

  // Set before the accessor is shared between threads.
  const TWideString& StartupName() const { return m_startupName; }
  void SetStartupName(TWideString name) { m_startupName = std::move(name); }
  const TStreamFallback& Fallback() const { return m_fallback; }
  void SetFallback(TStreamFallback fallback) { m_fallback = std::move(fallback); }

 private:
  TRef<TFileSource> m_source;
  TStreamFallback m_fallback;
  TWideString m_startupName;
};

// The stream of a name, owned by the caller, or none. Through the source (under its lock), then
// the startup transformation for StartupName, then the fallback.
TObjectPtr<TStream> OpenStream(TFileAccessor& accessor, std::u16string_view name);

// The source's stream of a name wrapped in a part stream that carries the load hook, or none.
// The first step of OpenStream, also used to load pictures.
TObjectPtr<TStream> OpenSourceStream(TFileSource& source, std::u16string_view name);

// An accessor on a new source over plain files (the accessor holds the only reference).
TObjectPtr<TFileAccessor> CreateRealFileAccessor();

}  // namespace orv
