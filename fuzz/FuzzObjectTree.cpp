// Any project text is read as a slide's object tree (every class but key points becomes a plain
// object sized by "Size"), read again in place, then evaluated, placed, measured and hit-tested.
#include <cstddef>
#include <cstdint>

#include "config/IniFile.h"
#include "foundation/MemoryStream.h"
#include "model/ObjectFactory.h"
#include "model/OrvObject.h"

using namespace orv;

namespace {

// Slide root in which the origin time of slide k is k * 1000, so index 2 starts at 2000.
class TFuzzSlide : public TOrvTreeRoot {
 public:
  double OriginTime(int index) const override { return index * 1000.0; }
};

class TFuzzObject : public TOrvObject {
 public:
  TFuzzObject(TOrvObject* parent, TWideString guid, TOrvObjectKind kind)
      : TOrvObject(parent, std::move(guid)), m_kind(kind) {}
  TOrvObjectKind Kind() const override { return m_kind; }
  // A missing "Size" key gives 100 by 100. The size is set before the base class reads the
  // remaining keys.
  void ReadKeys(const TCommonIniSection& section) override {
    const TIntPair size = section.ReadIntPair(u"Size", {100, 100});
    SetSize(size.first, size.second);
    TOrvObject::ReadKeys(section);
  }

 private:
  TOrvObjectKind m_kind;
};

// The factory is installed during static initialisation, before any input runs. The entry tests
// the flag so the installation is tied to each run.
const bool kFactoryInstalled = [] {
  InstallObjectFactory([](std::u16string_view lowerClass, TOrvObject& parent,
                          const TWideString& guid) -> TOrvObject* {
    // Class names arrive lower-cased. "viewport" gets the viewport kind, "skip" yields no object,
    // and any other class becomes a plain object.
    const TOrvObjectKind kind =
        lowerClass == u"viewport" ? TOrvObjectKind::ViewPort : TOrvObjectKind::Object;
    if (lowerClass == u"skip") return nullptr;
    return &TOrvObject::Create<TFuzzObject>(parent, guid, kind);
  });
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024 || !kFactoryInstalled) return 0;
  TMemoryStream stream;
  if (size != 0) stream.WriteExact(data, size);
  stream.SetPosition(0);
  TIniFile document;
  try {
    document.LoadFromStream(stream);
  } catch (const TCommonException&) {
    return 0;
  }
  // Only the "slide" section is used; input without it ends the run.
  const TIniSection* section = document.FindSection(u"slide");
  if (section == nullptr) return 0;
  auto slide = TOrvObject::CreateRoot<TFuzzSlide>();
  slide->SetSize(800, 600);
  slide->SetEyePoint({400, 300, -600});
  slide->ReadChildren(*section);
  // The second pass reads into the children that the first pass created.
  slide->ReadChildren(*section);
  for (const double time : {0.0, 1500.0, 3000.0}) {
    slide->EvaluateAndTransform(true, time);
    std::vector<TOrvObject*> list;
    slide->CollectForDepthSort(list);
    // The grid covers x 0 to 800 in steps of 200 and y 0 to 600 in steps of 150: 25 points,
    // including the edges of the 800 by 600 slide.
    for (int y = 0; y <= 600; y += 150) {
      for (int x = 0; x <= 800; x += 200) (void)slide->FindHit(x, y, ClickableObjectFilter);
    }
  }
  slide->PreMeasure();
  return 0;
}
