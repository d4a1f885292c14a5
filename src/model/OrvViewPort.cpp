/*
 * Reads and draws viewports, which are groups whose non-mask children are seen only through the
 * pictures of their mask children. Draw is entered twice per frame. The outermost call runs
 * DrawSelf, which turns each mask that has a picture into an entry and hands the entries to the
 * drawer's DrawMasked. The nested call from inside DrawMasked draws the children in the order the
 * slide's z-sort mode picks. Masks open their pictures only when first needed, through the slide
 * host.
 */
#include "model/OrvViewPort.h"

#include <algorithm>

#include "config/IniStorage.h"
#include "foundation/CommonException.h"
#include "graphics/Image.h"
#include "model/OrvSlideHost.h"
#include "render/DeviceDrawer.h"

namespace orv {

// ---- TOrvViewPort ----

void TOrvViewPort::SetDefaults() {
  TOrvObject::SetDefaults();
  m_backgroundFill = false;
  m_backgroundColor = 0x00FF00;
  SetSize(1, 1);
}

void TOrvViewPort::ReadKeys(const TCommonIniSection& section) {
  m_backgroundFill = section.ReadFlag(u"BkFillMode", false);
  m_backgroundColor = section.ReadRGB(u"BkColor", 0x00FF00);
  // A missing Size key keeps the current size.
  const TIntPair size = section.ReadIntPair(u"Size", {Width(), Height()});
  SetSize(size.first, size.second);
  TOrvObject::ReadKeys(section);
}

void TOrvViewPort::CollectMasks() {
  m_masks.clear();
  for (size_t i = 0; i < ChildCount(); ++i) {
    if (auto* mask = dynamic_cast<TOrvMask*>(&Child(i))) m_masks.push_back(mask);
  }
}

bool TOrvViewPort::MasksVisible() const {
  // Written as !(x > 0) so a NaN opacity also counts as hidden.
  if (!InTime() || !(GetOpacity() > 0)) return false;
  for (size_t i = 0; i < ChildCount(); ++i) {
    const TOrvObject& child = Child(i);
    if (dynamic_cast<const TOrvMask*>(&child) != nullptr && child.InTime() &&
        child.GetOpacity() > 0) {
      return true;
    }
  }
  return false;
}

void TOrvViewPort::UpdateTransform(bool recursive) {
  TOrvObject::UpdateTransform(recursive);
  TOrvTreeRoot& root = GetSlide();
  // Turns offscreen drawing on when visible masks need it and there is no background fill; it
  // never turns it off.
  if (!root.Offscreen() && !m_backgroundFill && MasksVisible()) root.SetOffscreen(true);
}

void TOrvViewPort::CollectForDepthSort(std::vector<TOrvObject*>& list) {
  // The base adds this object first and then walks the children; the children are dropped again
  // because they are sorted in the viewport's own list when it draws.
  const size_t before = list.size();
  TOrvObject::CollectForDepthSort(list);
  const bool added = list.size() > before && list[before] == this;
  // Example: with 3 entries before, the base adds the viewport and 2 children (size 6); resizing
  // to 4 keeps only the viewport.
  list.resize(before + (added ? 1 : 0));
}

void TOrvViewPort::Draw(TDeviceDrawer& drawer) {
  CollectMasks();
  m_depthList.clear();
  for (size_t i = 0; i < ChildCount(); ++i) {
    TOrvObject& child = Child(i);
    if (dynamic_cast<TOrvMask*>(&child) == nullptr) child.CollectForDepthSort(m_depthList);
  }
  // Farther objects come first; equal distances fall back to collection number, so the order is
  // fixed even though std::sort is not stable.
  std::sort(m_depthList.begin(), m_depthList.end(), [](const TOrvObject* a, const TOrvObject* b) {
    if (a->EyeDistance() != b->EyeDistance()) return a->EyeDistance() > b->EyeDistance();
    return a->CollectionNumber() < b->CollectionNumber();
  });
  struct TNesting {
    std::int32_t& count;
    explicit TNesting(std::int32_t& c) : count(c) { ++count; }
    ~TNesting() { --count; }
  };
  // TNesting raises the counter for this call and restores it even if drawing throws, so the
  // re-entrant call from DrawMasked sees a nonzero count and draws the contents.
  const bool outermost = m_nesting == 0;
  {
    TNesting nesting(m_nesting);
    if (outermost) {
      DrawSelf(drawer);
    } else {
      // Mode 0 draws in child order, mode 1 in depth order, and any other mode makes three depth
      // passes, then resets the pass to 0.
      switch (GetSlide().ZSort()) {
        case 0:
          for (size_t i = 0; i < ChildCount(); ++i) {
            if (dynamic_cast<TOrvMask*>(&Child(i)) == nullptr) drawer.DrawItem(Child(i));
          }
          break;
        case 1:
          for (TOrvObject* object : m_depthList) drawer.DrawItem(*object);
          break;
        default:
          for (int pass = 1; pass <= 3; ++pass) {
            drawer.SetDepthPass(pass);
            for (TOrvObject* object : m_depthList) drawer.DrawItem(*object);
          }
          drawer.SetDepthPass(0);
          break;
      }
    }
  }
  AfterDraw();
}

std::vector<TMaskEntry> TOrvViewPort::BuildMaskEntries() {
  std::vector<TMaskEntry> entries;
  entries.reserve(m_masks.size());
  for (TOrvMask* mask : m_masks) {
    ORV_ASSERT(mask != nullptr, "");
    mask->EnsurePicture();
    // A mask without a picture has nothing to let through.
    if (mask->Picture() != nullptr) {
      TMaskEntry entry;
      entry.Picture = mask->Picture();
      entry.Position = mask->Frame().Origin;
      entry.Anchor = TPointF{-mask->CornerOffset().X, -mask->CornerOffset().Y};
      entry.XAxis = mask->Frame().U;
      entry.YAxis = mask->Frame().V;
      entry.Params = mask->PictureParams();
      // A mask outside its time is still passed, with opacity 0.
      if (!mask->InTime()) entry.Params.Opacity = 0;
      entries.push_back(entry);
    }
    // Runs for every mask, including one without a picture.
    mask->AfterDraw();
  }
  return entries;
}

void TOrvViewPort::DrawSelf(TDeviceDrawer& drawer) {
  if (!MasksVisible() || !SideVisible()) return;
  if (Parent() != nullptr && Parent()->HiddenWithAncestor()) return;
  // Refills the mask list only if nothing collected it yet.
  if (m_masks.empty()) CollectMasks();
  const std::vector<TMaskEntry> entries = BuildMaskEntries();
  // Setting alpha to 0xFF makes the colour opaque. The last argument is the index of the last
  // entry, which is -1 when no mask has a picture.
  drawer.DrawMasked(*this, entries, nullptr, 0xFF000000u | m_backgroundColor,
                    m_backgroundFill ? 1 : 0, std::int32_t(entries.size()) - 1);
}

// ---- TOrvMask ----

void TOrvMask::SetDefaults() {
  TOrvImage::SetDefaults();
  SetSmoothEdges(false);
  RemoveTilesAdopter();
}

void TOrvMask::ReadKeys(const TCommonIniSection& section) {
  TOrvImage::ReadKeys(section);
  // Clears smoothing, mip levels and animation after the image keys, so the document cannot enable
  // them on a mask.
  SetSmoothEdges(false);
  SetMipLevels(false);
  SetAnimationParams(TImageAnimationParams{});
}

void TOrvMask::EnsurePicture() {
  if (Picture() != nullptr) return;
  if (TOrvSlideHost* host = GetHost()) {
    TWideString name = u"Mask: ";
    name += ImageName();
    SetPicture(host->OpenPicture(name));
  }
  // Reached only when no picture was open on entry. Any replaced picture is then dropped, whether
  // or not the host supplied one.
  ReplacedPicture().reset();
  if (Picture() == nullptr) return;
  SetSize(Picture()->Width(), Picture()->Height());
  SetPictureChanged(true);
}

float TOrvMask::GetDrawOpacity() const {
  if (Parent() != nullptr && Parent()->Kind() == TOrvObjectKind::ViewPort) {
    // Example: a mask at 80 in a viewport at 50 draws at 80 × 50 / 100 = 40.
    return GetOpacity() * Parent()->GetOpacity() / 100;
  }
  return GetOpacity();
}

}  // namespace orv
