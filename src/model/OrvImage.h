#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/OrvObject.h"
#include "render/DrawParams.h"

namespace orv {

class TImage;

// How a picture is cut into animation frames and how the frames follow each other.
struct TImageAnimationParams {
  std::int32_t Columns = 1;
  std::int32_t Rows = 1;
  std::int32_t Count = 1;
  // The display times of the first frames, ms; frames beyond the list repeat its last value.
  // Empty means no animation timing: frame 0 is shown.
  std::vector<std::int32_t> Intervals;
  // Cycles before the animation stops on its last frame; 0 repeats endlessly.
  std::int32_t RepeatCount = 0;
  // Ms after the slide's start at which frame 0 begins.
  double Offset = 0;

  bool IsCut() const { return Columns != 1 || Rows != 1; }
  friend bool operator==(const TImageAnimationParams&, const TImageAnimationParams&) = default;
};

// The frame shown `elapsedMs` after frame 0 began (negative counts as 0). Frame i of a cycle shows
// while the elapsed time is at most the sum of the intervals of frames 0..i; after the last of
// min(Count, Columns * Rows) frames a new cycle starts, and after RepeatCount cycles (when
// positive) the last frame stays. Computed over whole cycles at once.
std::int32_t AnimationFrameAt(const TImageAnimationParams& params, double elapsedMs);

// The source rectangle of a frame in a picture of width x height pixels.
TRect AnimationFrameRect(const TImageAnimationParams& params, std::int32_t frame,
                         std::int32_t width, std::int32_t height);

// The border and crop a bordered picture is made with.
struct TBorderParams {
  bool BorderEnabled = false;
  bool CropEnabled = false;
  TWideString PictureName;
  float BorderWidth = 3.4f;
  // Alpha in bits 24..31, then red, green, blue.
  std::uint32_t BorderColor = 0xFFFFFFFFu;
  std::array<float, 4> Crop{};

  friend bool operator==(const TBorderParams&, const TBorderParams&) = default;
};

// "PictureWithBorder: " and the fields width, blue, green, red, alpha, the four crop values, "1"
// or "0" for the border and the picture's name, joined by ":". Reals have at most 6 decimals,
// without trailing zeros or a trailing ".".
TWideString BorderedPictureName(const TBorderParams& params, std::u16string_view imageName);

// A picture of the show, optionally bordered or cropped, or cut into animation frames. Pictures
// are loaded on demand through the slide host's file accessor and freed with the object.
class TOrvImage : public TOrvObject {
 public:
  ORV_CLASS_NAME(TOrvImage)
  TOrvImage(TOrvObject* parent, TWideString guid);
  ~TOrvImage() override;

  TOrvObjectKind Kind() const override { return TOrvObjectKind::Image; }
  bool IsChanged() const override;
  void UpdateTransform(bool recursive) override;
  void DrawSelf(TDeviceDrawer& drawer) override;
  void ReadKeys(const TCommonIniSection& section) override;
  void SetDefaults() override;
  void Preload(TDeviceDrawer& drawer) override;
  void Unload(TDeviceDrawer& drawer) override;

  // Loads the picture when there is none.
  virtual void EnsurePicture();
  // The opacity the picture is drawn with, percent.
  virtual float GetDrawOpacity() const;
  // The mouse look of kinds that have looks (0 normal, 1 hover, 2 pressed); plain pictures have
  // none.
  virtual void SetMouseLook(int look);

  // The drawer parameters of this object's picture.
  TImageDrawParams PictureParams() const;
  // The frame that shows at the last evaluated time.
  std::int32_t FrameToShow() const;

  TImage* Picture() const { return m_picture.get(); }
  const TWideString& ImageName() const { return m_imageName; }
  void SetImageName(TWideString name);
  const TBorderParams& BorderParams() const { return m_border; }
  void SetBorderParams(const TBorderParams& params);
  const TImageAnimationParams& AnimationParams() const { return m_animation; }
  void SetAnimationParams(const TImageAnimationParams& params);
  bool MainImage() const { return m_mainImage; }
  // True clears the flag on every other picture object of the tree first.
  void SetMainImage(bool mainImage);
  void SetSmoothEdges(bool smooth);
  void SetSimpleBlur(bool blur);
  void SetMipLevels(bool mipLevels);
  void SetFiltering(TFiltering filtering);
  bool SmoothEdges() const { return m_smoothEdges; }
  std::int32_t PictureLevel() const { return m_pictureLevel; }
  std::int32_t SourceWidth() const { return m_sourceWidth; }
  std::int32_t SourceHeight() const { return m_sourceHeight; }
  std::int32_t DrawnFrame() const { return m_drawnFrame; }
  bool PictureChanged() const { return m_pictureChanged; }

 protected:
  // Moves the loaded picture aside so the next EnsurePicture loads anew.
  void DiscardPicture();
  void SetPicture(std::unique_ptr<TImage> picture);
  void SetPictureChanged(bool changed) { m_pictureChanged = changed; }
  std::unique_ptr<TImage>& ReplacedPicture() { return m_replaced; }
  void RemoveTilesAdopter() { m_tilesAdopter = false; }

 private:
  void AdoptTiles();

  bool m_mainImage = false;
  TBorderParams m_border;
  bool m_smoothEdges = true;
  bool m_simpleBlur = false;
  bool m_mipLevels = false;
  TFiltering m_filtering = TFiltering::Default;
  std::int32_t m_pictureLevel = 0;
  std::int32_t m_sourceWidth = 0;
  std::int32_t m_sourceHeight = 0;
  std::int32_t m_drawnFrame = 0;
  TWideString m_imageName;
  std::unique_ptr<TImage> m_picture;
  std::unique_ptr<TImage> m_replaced;
  TImageAnimationParams m_animation;
  bool m_tilesAdopter = true;
  bool m_pictureChanged = false;
};

}  // namespace orv
