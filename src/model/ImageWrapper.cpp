/*
 * Owns the wrapped image; the destructor is defined here, where TImage is a complete type.
 */
#include "model/ImageWrapper.h"

#include "graphics/Image.h"

namespace orv {

TImageWrapper::TImageWrapper(std::unique_ptr<TImage> image) : m_image(std::move(image)) {}

TImageWrapper::~TImageWrapper() = default;

}  // namespace orv
