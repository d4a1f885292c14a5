/*
 * Adds the picture kinds to the object factory by wrapping the factory installed before it. The
 * new factory answers its own lowercase class names, sending "image" and "mainimage" alike to
 * TOrvImage, and passes every other name on to the earlier factory.
 */
#include "model/PictureObjectKinds.h"

#include "model/ObjectFactory.h"
#include "model/OrvBox.h"
#include "model/OrvImage.h"
#include "model/OrvViewPort.h"

namespace orv {

void RegisterPictureObjectKinds() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // The lambda must reach the earlier factory, but that factory is only returned by the install
  // call. So it sits in a shared cell that is filled after installing and read on each later call;
  // an empty one yields nullptr.
  auto previous = std::make_shared<TOrvObjectFactory>();
  *previous = InstallObjectFactory([previous](std::u16string_view lowerClass, TOrvObject& parent,
                                              const TWideString& guid) -> TOrvObject* {
    if (lowerClass == u"image" || lowerClass == u"mainimage") {
      return &TOrvObject::Create<TOrvImage>(parent, guid);
    }
    if (lowerClass == u"box") return &TOrvObject::Create<TOrvBox>(parent, guid);
    if (lowerClass == u"frame") return &TOrvObject::Create<TOrvFrame>(parent, guid);
    if (lowerClass == u"viewport") return &TOrvObject::Create<TOrvViewPort>(parent, guid);
    if (lowerClass == u"mask") return &TOrvObject::Create<TOrvMask>(parent, guid);
    return *previous ? (*previous)(lowerClass, parent, guid) : nullptr;
  });
}

}  // namespace orv
