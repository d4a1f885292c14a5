#include "package/FileAccessor.h"

#include <mutex>

#include "package/LoadHook.h"
#include "package/PartialStream.h"
#include "package/RealFileSource.h"

namespace orv {

namespace {

std::mutex g_startupLock;
// Guarded by g_startupLock.
TStartupTransformation g_startupTransformation;

// Piece size the accessor asks for; the part stream cuts it to its maximum while a show plays.
constexpr int32_t kHookedPieceBytes = 32768;

// Every stream the accessor hands out calls the load hook between pieces, so that loading yields
// while a show plays, whatever the source.
TObjectPtr<TStream> WrapWithLoadHook(TObjectPtr<TStream> stream) {
  const int64_t size = stream->GetSize();
  if (size < 0) return stream;
  TObjectPtr<TStream> part(new TPartialStream(std::move(stream), size, 0));
  static_cast<TPartialStream&>(*part).SetHook(kHookedPieceBytes, &CallLoadHook, nullptr);
  return part;
}

TStartupTransformation StartupTransformation() {
  std::lock_guard guard(g_startupLock);
  return g_startupTransformation;
}

}  // namespace

void SetStartupTransformation(TStartupTransformation transformation) {
  std::lock_guard guard(g_startupLock);
  g_startupTransformation = std::move(transformation);
}

TFileAccessor::TFileAccessor(TRef<TFileSource> source) : m_source(std::move(source)) {
  OrvAssert(m_source != nullptr, "A file accessor needs a source");
}

TObjectPtr<TFileAccessor> TFileAccessor::Clone() const {
  return TObjectPtr<TFileAccessor>(new TFileAccessor(m_source));
}

TObjectPtr<TStream> OpenSourceStream(TFileSource& source, std::u16string_view name) {
  TObjectPtr<TStream> stream;
  {
    std::lock_guard guard(source.Lock());
    stream = source.Open(name);
  }
  if (!stream) return nullptr;
  return WrapWithLoadHook(std::move(stream));
}

TObjectPtr<TStream> OpenStream(TFileAccessor& accessor, std::u16string_view name) {
  TObjectPtr<TStream> stream = OpenSourceStream(accessor.Source(), name);
  if (stream && !accessor.StartupName().empty() && name == accessor.StartupName()) {
    if (TStartupTransformation transformation = StartupTransformation()) {
      if (TObjectPtr<TStream> rewritten = transformation(*stream)) stream = std::move(rewritten);
    }
  }
  if (!stream && accessor.Fallback()) stream = accessor.Fallback()(name);
  return stream;
}

TObjectPtr<TFileAccessor> CreateRealFileAccessor() {
  return TObjectPtr<TFileAccessor>(new TFileAccessor(MakeRef<TRealFileSource>()));
}

}  // namespace orv
