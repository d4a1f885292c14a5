/*
 * Reads a box's size, fill mode, colours, alphas and edge flag from its section, and draws the box
 * through the device drawer. DrawSelf rebuilds the drawer parameters every frame from the current
 * opacity but carries the drawer's software cache over from the previous frame. Unload hands that
 * cache back to the drawer.
 */
#include "model/OrvBox.h"

#include <algorithm>

#include "config/IniStorage.h"
#include "foundation/CommonException.h"
#include "render/DeviceDrawer.h"

namespace orv {

namespace {

constexpr std::u16string_view kFillModeTexts[] = {u"Solid", u"HGradient", u"VGradient",
                                                  u"TLBRGradient", u"TRBLGradient"};
// Drawer fill type for each fill mode, by the same index as kFillModeTexts.
constexpr std::uint8_t kFillTypes[] = {kBoxFillSolid, 6, 5, 0, 1};

TVector3F Minus(const TVector3F& a, const TVector3F& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

}  // namespace

TOrvBox::~TOrvBox() = default;

void TOrvBox::ReadKeys(const TCommonIniSection& section) {
  const TIntPair size = section.ReadIntPair(u"Size", {0, 0});
  SetSize(size.first, size.second);
  // An unknown text takes index 0, Solid.
  m_fillMode = std::uint8_t(section.ReadChoice(u"FillMode", kFillModeTexts, 0));
  m_color1 = section.ReadRGB(u"Color1", 0);
  m_color2 = section.ReadRGB(u"Color2", 0);
  // Out-of-range alphas are clamped: 300 becomes 255 and -5 becomes 0.
  m_alpha1 = std::uint8_t(std::clamp(section.ReadInt(u"Alpha1", 255), 0, 255));
  m_alpha2 = std::uint8_t(std::clamp(section.ReadInt(u"Alpha2", 255), 0, 255));
  m_smoothEdges = section.ReadFlag(u"Antialiased", false);
  TOrvObject::ReadKeys(section);
}

TBoxDrawParams TOrvBox::BuildBoxParams() const {
  ORV_ASSERT(m_fillMode < std::size(kFillTypes), "");
  TBoxDrawParams params;
  params.Opacity = GetOpacity();
  params.Aspect = float(Width()) / float(Height());
  // Alpha 128 with colour 0x123456 packs to 0x80123456; any bits above the RGB are dropped.
  params.FirstColor = (std::uint32_t(m_alpha1) << 24) | (m_color1 & 0xFFFFFF);
  params.SecondColor = (std::uint32_t(m_alpha2) << 24) | (m_color2 & 0xFFFFFF);
  params.SmoothEdges = m_smoothEdges;
  params.FillType = kFillTypes[m_fillMode];
  // A solid fill uses the same colour at both ends.
  if (params.FillType == kBoxFillSolid) params.SecondColor = params.FirstColor;
  return params;
}

void TOrvBox::DrawSelf(TDeviceDrawer& drawer) {
  // Below one pixel there is nothing to fill (and the aspect would not be a number).
  if (Width() < 1 || Height() < 1) return;
  const std::array<TVector3F, 4> c = GetCorners(0);
  // The fresh params carry no cache, so moving it out and back keeps what the drawer stored.
  TRef<TCommonRefObject> cache = std::move(m_params.SoftwareCache);
  m_params = BuildBoxParams();
  m_params.SoftwareCache = std::move(cache);
  // Drawn from corner 0 along the edges to corners 3 and 1.
  drawer.DrawBox(c[0], TPointF{0, 0}, m_params, Minus(c[3], c[0]), Minus(c[1], c[0]));
}

void TOrvBox::Unload(TDeviceDrawer& drawer) {
  if (m_params.SoftwareCache) drawer.ReleaseBoxCache(m_params);
  TOrvObject::Unload(drawer);
}

}  // namespace orv
