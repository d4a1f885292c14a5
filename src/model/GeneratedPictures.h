#pragma once

#include <string_view>

#include "foundation/CommonObject.h"
#include "package/PictureStore.h"

namespace orv {

class TImage;
class TOrvSlideHost;

// Makes the picture of a generated name from the parameter text after its prefix; none when it
// cannot.
using TPictureGenerator = TRef<TPictureStore> (*)(TOrvSlideHost& host,
                                                  std::u16string_view parameters);

// The generated picture for a name that starts with one of the reserved prefixes ("Button: ",
// "Shadow: ", "Text: ", "Mask: ", "PresetedMask: ", "PictureWithBorder: "); none for any other
// name, and for a prefix whose generator is not built in, so the accessor goes on to its other
// providers, the file and finally its placeholder.
TRef<TPictureStore> ProvideGeneratedPicture(TOrvSlideHost& host, std::u16string_view name);

// The "Mask: " conversion: a picture whose brightness becomes its opacity. "R8G8B8" pictures and
// "A8R8G8B8" pictures whose alphas are all 0 or all 255 get alpha = max(R, G, B) (at least 1)
// and full-brightness colours, white when the picture is grey; a picture with any other alpha is
// used unchanged. Pictures in other formats are read at level 0 in "A8R8G8B8" when they have
// alpha, else in "R8G8B8". None when the conversion is stopped by the load hook.
TRef<TPictureStore> MakeMaskPicture(TImage& picture);

}  // namespace orv
