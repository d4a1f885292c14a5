/*
 * Implements the host shared by a show's slides. The constructor keeps the callbacks and the
 * accessor, registers ProvidePicture as an image provider with the accessor's source, and reads
 * the show identity from the "ExeGUID" entry. Pictures open through the accessor, and button faces
 * get the button path prefix.
 */
#include "model/OrvSlideHost.h"

#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "foundation/Stream.h"
#include "graphics/Image.h"
#include "model/GeneratedPictures.h"
#include "package/ImageHandle.h"

namespace orv {

TOrvSlideHost::TOrvSlideHost(TFileAccessor* accessor, TEyePointCallback eyePoint,
                             TSlideSizeCallback slideSize, TWideString buttonPathPrefix,
                             bool ownsAccessor)
    : m_eyePoint(std::move(eyePoint)),
      m_slideSize(std::move(slideSize)),
      m_accessor(accessor),
      m_buttonPathPrefix(std::move(buttonPathPrefix)) {
  ORV_ASSERT(m_slideSize != nullptr, "");
  ORV_ASSERT(accessor != nullptr, "");
  // Without ownsAccessor, the caller must keep the accessor alive longer than the host.
  if (ownsAccessor) m_ownedAccessor.reset(accessor);
  m_providerHandle = accessor->Source().RegisterImageProvider(
      [this](TFileSource&, std::u16string_view name) { return ProvidePicture(name); });
  ReadShowIdentity();
}

TOrvSlideHost::~TOrvSlideHost() {
  // Unregister before the accessor may go: a provider call never outlives the host.
  m_providerHandle.reset();
}

TVector3F TOrvSlideHost::GetEyePoint() const {
  // Without an eye-point callback, the eye sits at (0, 0, -1).
  return m_eyePoint ? m_eyePoint() : TVector3F{0, 0, -1};
}

TSize TOrvSlideHost::GetSlideSize() const {
  return m_slideSize();
}

std::unique_ptr<TImage> TOrvSlideHost::OpenPicture(std::u16string_view name) {
  return ImageFromAccessor(OpenImage(*m_accessor, name));
}

std::unique_ptr<TImage> TOrvSlideHost::OpenButtonPicture(std::u16string_view name) {
  TWideString path = m_buttonPathPrefix;
  path += name;
  return OpenPicture(path);
}

TRef<TPictureStore> TOrvSlideHost::ProvidePicture(std::u16string_view name) {
  return ProvideGeneratedPicture(*this, name);
}

bool TOrvSlideHost::IsAction(std::u16string_view actionText) const {
  // When no action test is installed, any non-empty text counts as an action.
  return m_actionTest ? m_actionTest(actionText) : !actionText.empty();
}

void TOrvSlideHost::ReadShowIdentity() {
  TObjectPtr<TStream> stream = OpenStream(*m_accessor, u"ExeGUID");
  if (!stream) return;
  try {
    // The entry holds an int32 count followed by that many two-byte characters; a count of 36
    // needs 72 bytes after the count.
    const int32_t count = stream->ReadInt32();
    const int64_t size = stream->GetSize();
    // A negative stream size counts as unknown and is rejected.
    const int64_t available = size < 0 ? -1 : size - stream->GetPosition();
    // The count is taken only when its code units are really there.
    if (count < 0 || available < 0 || int64_t(count) * 2 > available) {
      GlobalLog().WriteLine("Slides: the ExeGUID entry is shorter than its count");
      return;
    }
    TWideString text(size_t(count), u'\0');
    // A short read leaves the identity empty.
    if (stream->ReadWideChars(text, 0, size_t(count)) != size_t(count)) return;
    m_showIdentity = std::move(text);
  } catch (const TCommonException& e) {
    GlobalLog().WriteLine("Slides: the ExeGUID entry cannot be read: " + e.Message());
  }
}

}  // namespace orv
