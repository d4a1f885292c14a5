#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/CommonObject.h"
#include "foundation/Text.h"
#include "graphics/Geometry.h"
#include "package/FileAccessor.h"
#include "package/FileSource.h"
#include "render/DrawTypes.h"

namespace orv {

class TImage;
class TOrvObject;

// The eye point of the slides (world coordinates, z negative) and the size of the slides, asked
// from the slide producer.
using TEyePointCallback = std::function<TVector3F()>;
using TSlideSizeCallback = std::function<TSize()>;
// Whether an object's action text names an action. The engine installs the action parser's
// answer; the default takes every non-empty text.
using TActionTest = std::function<bool(std::u16string_view actionText)>;

// What every slide and dialog of one show shares: the show's file accessor, the producer's eye
// point and slide size, and the provider of generated pictures registered with the accessor's
// source. Lives as long as the slide producer. The provider runs on whichever thread opens a
// picture; everything else is set before the slides are built.
class TOrvSlideHost : public TCommonObject {
 public:
  ORV_CLASS_NAME(TOrvSlideHost)
  // The accessor is required; with ownsAccessor the host frees it. The slide-size callback is
  // required (assertion).
  TOrvSlideHost(TFileAccessor* accessor, TEyePointCallback eyePoint, TSlideSizeCallback slideSize,
                TWideString buttonPathPrefix, bool ownsAccessor);
  ~TOrvSlideHost() override;

  TVector3F GetEyePoint() const;
  TSize GetSlideSize() const;

  // The picture of a name through the accessor (providers, the file, the placeholder); null when
  // there is none.
  std::unique_ptr<TImage> OpenPicture(std::u16string_view name);
  // A button face picture: the button path prefix followed by the name.
  std::unique_ptr<TImage> OpenButtonPicture(std::u16string_view name);
  // The generated picture for a name with one of the reserved prefixes, or none.
  TRef<TPictureStore> ProvidePicture(std::u16string_view name);

  TFileAccessor& Accessor() const { return *m_accessor; }
  const TWideString& ButtonPathPrefix() const { return m_buttonPathPrefix; }
  // The factor by which an object's largest on-screen size grows before a picture level is
  // chosen (the 32-bit 1.3333 widened).
  double LevelFactor() const { return m_levelFactor; }
  std::int32_t SlideCount() const { return m_slideCount; }
  void SetSlideCount(std::int32_t count) { m_slideCount = count; }
  std::int32_t DesignWidth() const { return m_designWidth; }
  std::int32_t DesignHeight() const { return m_designHeight; }
  void SetDesignSize(std::int32_t width, std::int32_t height) {
    m_designWidth = width, m_designHeight = height;
  }
  // The identity of the show's cached vector texts, from the "ExeGUID" entry (empty without one).
  const TWideString& ShowIdentity() const { return m_showIdentity; }

  bool IsAction(std::u16string_view actionText) const;
  void SetActionTest(TActionTest test) { m_actionTest = std::move(test); }

 private:
  void ReadShowIdentity();

  TEyePointCallback m_eyePoint;
  TSlideSizeCallback m_slideSize;
  std::unique_ptr<TCallbackHandle, TObjectFree> m_providerHandle;
  std::int32_t m_slideCount = 0;
  double m_levelFactor = double(1.3333f);
  std::int32_t m_designWidth = 0;
  std::int32_t m_designHeight = 0;
  TFileAccessor* m_accessor;
  TObjectPtr<TFileAccessor> m_ownedAccessor;
  TWideString m_buttonPathPrefix;
  TWideString m_showIdentity;
  TActionTest m_actionTest;
};

}  // namespace orv
