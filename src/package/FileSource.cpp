#include "package/FileSource.h"

#include <atomic>

#include "foundation/CaseFold.h"

namespace orv {

namespace {
std::atomic<uint64_t> g_nextSerial{1};
}  // namespace

TCallbackHandle::TCallbackHandle(TRef<TFileSource> source, TImageProvider provider)
    : m_source(std::move(source)),
      m_provider(std::make_shared<const TImageProvider>(std::move(provider))) {}

TCallbackHandle::~TCallbackHandle() {
  m_source->Unregister(this);
}

TFileSource::TFileSource() : m_serial(g_nextSerial.fetch_add(1)) {}

TFileSource::~TFileSource() = default;

TWideString TFileSource::ImageKey(std::u16string_view name) {
  return UpperCase(name);
}

std::unique_ptr<TCallbackHandle, TObjectFree> TFileSource::RegisterImageProvider(
    TImageProvider provider) {
  AddRef();
  std::unique_ptr<TCallbackHandle, TObjectFree> handle(
      new TCallbackHandle(TRef<TFileSource>::Adopt(this), std::move(provider)));
  std::lock_guard guard(m_providerLock);
  m_providers.emplace_back(handle.get(), handle->Provider());
  return handle;
}

void TFileSource::Unregister(TCallbackHandle* handle) {
  std::lock_guard guard(m_providerLock);
  std::erase_if(m_providers, [&](const auto& entry) { return entry.first == handle; });
}

TRef<TPictureStore> TFileSource::AskProviders(std::u16string_view name) {
  // Providers run outside the provider lock (they may be slow and may open pictures themselves),
  // on a copy of the list; a provider unregistered meanwhile is still asked this once.
  std::vector<std::shared_ptr<const TImageProvider>> providers;
  {
    std::lock_guard guard(m_providerLock);
    for (const auto& entry : m_providers) providers.push_back(entry.second);
  }
  for (const auto& provider : providers) {
    if (TRef<TPictureStore> picture = (*provider)(*this, name)) return picture;
  }
  return nullptr;
}

}  // namespace orv
