/*
 * Keeps one process-wide factory in a function-local static, built on first use. Installing swaps
 * it and hands back the previous one for chaining. An empty factory answers null.
 */
#include "model/ObjectFactory.h"

namespace orv {

namespace {

TOrvObjectFactory& InstalledFactory() {
  static TOrvObjectFactory factory;
  return factory;
}

}  // namespace

TOrvObjectFactory InstallObjectFactory(TOrvObjectFactory factory) {
  TOrvObjectFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(factory);
  return previous;
}

TOrvObject* CreateObject(std::u16string_view lowerClass, TOrvObject& parent,
                         const TWideString& guid) {
  const TOrvObjectFactory& factory = InstalledFactory();
  return factory ? factory(lowerClass, parent, guid) : nullptr;
}

}  // namespace orv
