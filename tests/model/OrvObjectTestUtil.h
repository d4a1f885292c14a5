#pragma once

// A minimal slide and a test object kind for the object-tree tests, with a factory that makes
// them from class names while installed.

#include <memory>
#include <string>

#include "config/IniStorage.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "model/ObjectFactory.h"
#include "model/OrvObject.h"
#include "render/RecordingDrawer.h"

namespace orv::test {

// A root with fixed timing (S, T, E, N) and a settable slide opacity; it records its own drawing.
class TTestSlide : public TOrvTreeRoot {
 public:
  TTestSlide() {
    SetName(u"slide");
    SetSize(800, 600);
    SetScreenOrigin({400, 300});
    SetEyePoint({400, 300, -600});
  }
  TOrvObjectKind Kind() const override { return TOrvObjectKind::Slide; }
  double OriginTime(int index) const override {
    switch (index) {
      case 0:
        return start;
      case 1:
        return start + transition;
      case 2:
        return end;
      case 3:
        return end + next;
    }
    return 0;
  }
  float SlideOpacity() const override { return slideOpacity; }
  void DrawSelf(TDeviceDrawer& drawer) override {
    static_cast<TRecordingDrawer&>(drawer).Record("Self slide");
  }

  double start = 0, transition = 0, end = 10000, next = 0;
  float slideOpacity = 100;
};

// An object of any kind tag that reads its size from "Size", records its drawing and counts
// destructions.
class TProbe : public TOrvObject {
 public:
  TProbe(TOrvObject* parent, TWideString guid, TOrvObjectKind kind = TOrvObjectKind::Object)
      : TOrvObject(parent, std::move(guid)), m_kind(kind) {}
  ~TProbe() override { ++destroyed; }
  TOrvObjectKind Kind() const override { return m_kind; }
  void ReadKeys(const TCommonIniSection& section) override {
    const TIntPair size = section.ReadIntPair(u"Size", {0, 0});
    SetSize(size.first, size.second);
    TOrvObject::ReadKeys(section);
  }
  void DrawSelf(TDeviceDrawer& drawer) override {
    static_cast<TRecordingDrawer&>(drawer).Record("Self " + WideToUTF8(Name()));
  }

  static inline int destroyed = 0;

 private:
  TOrvObjectKind m_kind;
};

// Installs a factory for "probe", "image", "text" and "viewport" (all TProbe with that kind tag)
// for the life of the guard, and puts the previous one back.
class TProbeFactory {
 public:
  TProbeFactory() {
    m_previous = InstallObjectFactory([](std::u16string_view lowerClass, TOrvObject& parent,
                                         const TWideString& guid) -> TOrvObject* {
      TOrvObjectKind kind;
      if (lowerClass == u"probe") {
        kind = TOrvObjectKind::Object;
      } else if (lowerClass == u"image") {
        kind = TOrvObjectKind::Image;
      } else if (lowerClass == u"text") {
        kind = TOrvObjectKind::Text;
      } else if (lowerClass == u"viewport") {
        kind = TOrvObjectKind::ViewPort;
      } else {
        return nullptr;
      }
      return &TOrvObject::Create<TProbe>(parent, guid, kind);
    });
  }
  ~TProbeFactory() { InstallObjectFactory(std::move(m_previous)); }
  TProbeFactory(const TProbeFactory&) = delete;
  TProbeFactory& operator=(const TProbeFactory&) = delete;

 private:
  TOrvObjectFactory m_previous;
};

inline std::unique_ptr<TIniStorage> LoadDocument(const std::string& text) {
  TMemoryStream stream;
  stream.WriteExact(text.data(), text.size());
  stream.SetPosition(0);
  auto document = std::make_unique<TIniStorage>();
  document->LoadFromStream(stream);
  return document;
}

// The first object named `name` in the subtree (depth first), or null.
inline TOrvObject* FindByName(TOrvObject& root, std::u16string_view name) {
  if (root.Name() == name) return &root;
  for (size_t i = 0; i < root.ChildCount(); ++i) {
    if (TOrvObject* found = FindByName(root.Child(i), name)) return found;
  }
  return nullptr;
}

}  // namespace orv::test
