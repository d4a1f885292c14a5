#pragma once

#include <cstdint>
#include <vector>

#include "model/OrvImage.h"
#include "render/DrawParams.h"

namespace orv {

class TOrvMask;

// A group whose children are seen only through the pictures of its masks. The drawer asks the
// viewport to draw (DrawSelf hands it the masks through DrawMasked), and draws the viewport's
// contents by calling Draw again from inside DrawMasked.
class TOrvViewPort : public TOrvObject {
 public:
  ORV_CLASS_NAME(TOrvViewPort)
  using TOrvObject::TOrvObject;

  TOrvObjectKind Kind() const override { return TOrvObjectKind::ViewPort; }
  void SetDefaults() override;
  void ReadKeys(const TCommonIniSection& section) override;
  void UpdateTransform(bool recursive) override;
  void Draw(TDeviceDrawer& drawer) override;
  void DrawSelf(TDeviceDrawer& drawer) override;
  // Adds the viewport itself; its children are sorted in its own list when it draws.
  void CollectForDepthSort(std::vector<TOrvObject*>& list) override;

  // The entries of the masks, as DrawSelf hands them to the drawer.
  std::vector<TMaskEntry> BuildMaskEntries();
  // Whether the viewport shows anything now: in time, visible, and some mask in time and visible.
  bool MasksVisible() const;

  bool BackgroundFill() const { return m_backgroundFill; }
  // 0x00RRGGBB.
  std::uint32_t BackgroundColor() const { return m_backgroundColor; }

 private:
  void CollectMasks();

  std::vector<TOrvMask*> m_masks;
  std::vector<TOrvObject*> m_depthList;
  bool m_backgroundFill = false;
  std::uint32_t m_backgroundColor = 0x00FF00;
  std::int32_t m_nesting = 0;
};

// A mask picture inside a viewport: its brightness (or its own alpha) is where the viewport's
// contents show. Outside a viewport it is drawn like a picture.
class TOrvMask : public TOrvImage {
 public:
  ORV_CLASS_NAME(TOrvMask)
  using TOrvImage::TOrvImage;

  TOrvObjectKind Kind() const override { return TOrvObjectKind::Mask; }
  void SetDefaults() override;
  void ReadKeys(const TCommonIniSection& section) override;
  // Opens "Mask: " followed by the image name: the host's provider converts the picture.
  void EnsurePicture() override;
  // Inside a viewport, the mask's opacity times the viewport's, percent.
  float GetDrawOpacity() const override;
};

}  // namespace orv
