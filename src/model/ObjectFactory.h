#pragma once

#include <functional>
#include <string_view>

#include "foundation/Text.h"

namespace orv {

class TOrvObject;

// Makes the object of a lower-cased class name as a child of `parent` (appended to its children,
// which own it) with the given GUID text, or answers null for a class it does not know.
using TOrvObjectFactory = std::function<TOrvObject*(std::u16string_view lowerClass,
                                                    TOrvObject& parent, const TWideString& guid)>;

// The process-wide factory starts knowing no class. A kind module adds its classes by keeping the
// installed factory and installing one that answers its own names and passes every other name on.
// Installed during start-up, before any thread reads a tree. Returns the factory it replaces.
TOrvObjectFactory InstallObjectFactory(TOrvObjectFactory factory);

// The installed factory's answer; null when none is installed or the class is unknown.
TOrvObject* CreateObject(std::u16string_view lowerClass, TOrvObject& parent,
                         const TWideString& guid);

}  // namespace orv
