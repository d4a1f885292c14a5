#pragma once

#include <memory>

#include "foundation/CommonObject.h"

namespace orv {

class TImage;

// Keeps one picture alive with the generated picture it is attached to: a bordered picture keeps
// the picture without its border this way, so objects can read the unbordered size.
class TImageWrapper : public TCommonObject {
 public:
  ORV_CLASS_NAME(TImageWrapper)
  explicit TImageWrapper(std::unique_ptr<TImage> image);
  ~TImageWrapper() override;

  TImage* Image() const { return m_image.get(); }

 private:
  std::unique_ptr<TImage> m_image;
};

}  // namespace orv
