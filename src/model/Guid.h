#pragma once

#include "foundation/Text.h"

namespace orv {

// A new identity for an object of a tree: 16 random bytes in the registry text form, with braces
// and upper-case hexadecimal ("{0123ABCD-4567-89EF-0123-456789ABCDEF}"). Callable from any thread.
TWideString NewGuidText();

}  // namespace orv
