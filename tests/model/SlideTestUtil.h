#pragma once

// A show in memory for the slide tests: named streams and pictures served by a source of their
// own, a slide host on it, and slides read from project text.

#include <map>
#include <memory>
#include <string>

#include "config/IniStorage.h"
#include "foundation/MemoryStream.h"
#include "graphics/Image.h"
#include "model/OrvSlide.h"
#include "model/OrvSlideHost.h"
#include "model/PictureObjectKinds.h"
#include "package/FileAccessor.h"
#include "package/FileSource.h"
#include "render/GdiEngine/RenderTestUtil.h"

namespace orv::test {

// Streams by exact name; pictures are served through a provider registered before the host's.
class TMemorySource : public TFileSource {
 public:
  std::map<TWideString, std::string, std::less<>> Files;
  std::map<TWideString, TRef<TPictureStore>, std::less<>> Pictures;

  TObjectPtr<TStream> Open(std::u16string_view name) override {
    auto found = Files.find(name);
    if (found == Files.end()) return nullptr;
    TObjectPtr<TStream> stream(new TMemoryStream);
    stream->WriteExact(found->second.data(), found->second.size());
    stream->SetPosition(0);
    return stream;
  }
};

class TSlideShow {
 public:
  explicit TSlideShow(TSize slideSize = {200, 100})
      : m_source(MakeRef<TMemorySource>()), m_slideSize(slideSize) {
    InitGraphics();
    RegisterPictureObjectKinds();
    m_accessor.reset(new TFileAccessor(m_source));
    m_pictureHandle = m_source->RegisterImageProvider(
        [this](TFileSource&, std::u16string_view name) -> TRef<TPictureStore> {
          auto found = m_source->Pictures.find(name);
          return found != m_source->Pictures.end() ? found->second : nullptr;
        });
  }

  TMemorySource& Source() { return *m_source; }
  void AddPicture(std::u16string name, const std::unique_ptr<TImage>& picture) {
    m_source->Pictures[std::move(name)] = picture->StoreRef();
  }

  // Made on first use, so that the streams added before are seen.
  TOrvSlideHost& Host() {
    if (!m_host) {
      m_host = std::make_unique<TOrvSlideHost>(
          m_accessor.get(), [this] { return Eye; }, [this] { return m_slideSize; }, u"", false);
    }
    return *m_host;
  }

  // A slide of the show's size centred on the output of the same size, loaded from the project
  // text's sections "main" and `section`.
  std::unique_ptr<TOrvSlide> Slide(const std::string& project, std::u16string_view section,
                                   int index = 0) {
    TMemoryStream stream;
    stream.WriteExact(project.data(), project.size());
    stream.SetPosition(0);
    m_document = std::make_unique<TIniStorage>();
    m_document->LoadFromStream(stream);
    auto slide = TOrvObject::CreateRoot<TOrvSlide>(&Host());
    slide->SetSize(m_slideSize.Width, m_slideSize.Height);
    slide->SetScreenOrigin({float(m_slideSize.Width) / 2, float(m_slideSize.Height) / 2});
    const TIniSection* main = m_document->FindSection(u"main");
    const TIniSection* own = m_document->FindSection(section);
    if (main == nullptr || own == nullptr) return nullptr;
    if (!slide->Load(*main, *own, index, 0, 0)) return nullptr;
    return slide;
  }

  TVector3F Eye{100, 50, -1000};

 private:
  TRef<TMemorySource> m_source;
  TSize m_slideSize;
  TObjectPtr<TFileAccessor> m_accessor;
  std::unique_ptr<TCallbackHandle, TObjectFree> m_pictureHandle;
  std::unique_ptr<TOrvSlideHost> m_host;
  std::unique_ptr<TIniStorage> m_document;
};

}  // namespace orv::test
