#pragma once

// The transition effect parameters live with the drawers, which hand them to the effects; the
// show source fills them. Kept here so that the model's users find them where they always were.
#include "render/EffectParams.h"
