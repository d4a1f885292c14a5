#pragma once

#include <string>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"

namespace orv {

// The few EXIF texts the picture text macros show: the image description (0x010E), the date and
// time (0x0132) and the user comment (0x9286 in the Exif directory). Texts are the file's 8-bit
// bytes; each is empty when the file has none.
class TExif : public TCommonObject {
 public:
  ORV_CLASS_NAME(TExif)

  // Reads from the stream's position (the start of a JPEG file). Reading stops quietly at the
  // first fault, keeping what was found; it never raises.
  void ReadFromStream(TStream& stream);

  const std::string& Description() const { return m_description; }
  const std::string& DateTime() const { return m_dateTime; }
  const std::string& UserComment() const { return m_userComment; }

 private:
  std::string m_description;
  std::string m_dateTime;
  std::string m_userComment;
};

}  // namespace orv
