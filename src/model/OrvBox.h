#pragma once

#include <cstdint>

#include "model/OrvObject.h"
#include "render/DrawParams.h"

namespace orv {

// A filled rectangle: one colour or a two-colour gradient along one of four directions.
class TOrvBox : public TOrvObject {
 public:
  ORV_CLASS_NAME(TOrvBox)
  using TOrvObject::TOrvObject;
  ~TOrvBox() override;

  TOrvObjectKind Kind() const override { return TOrvObjectKind::Box; }
  void DrawSelf(TDeviceDrawer& drawer) override;
  void ReadKeys(const TCommonIniSection& section) override;
  void Unload(TDeviceDrawer& drawer) override;

  // The drawer parameters of the box at its current opacity.
  TBoxDrawParams BuildBoxParams() const;

  std::uint8_t FillMode() const { return m_fillMode; }
  void SetFillMode(std::uint8_t mode) { m_fillMode = mode; }
  // Colours as 0x00RRGGBB.
  void SetColors(std::uint32_t color1, std::uint8_t alpha1, std::uint32_t color2,
                 std::uint8_t alpha2) {
    m_color1 = color1, m_alpha1 = alpha1, m_color2 = color2, m_alpha2 = alpha2;
  }

 private:
  std::uint8_t m_fillMode = 0;
  std::uint32_t m_color1 = 0;
  std::uint8_t m_alpha1 = 255;
  std::uint32_t m_color2 = 0;
  std::uint8_t m_alpha2 = 255;
  bool m_smoothEdges = false;
  TBoxDrawParams m_params;
};

// A box whose section gives its size first; it behaves exactly as a box.
class TOrvFrame : public TOrvBox {
 public:
  ORV_CLASS_NAME(TOrvFrame)
  using TOrvBox::TOrvBox;
  TOrvObjectKind Kind() const override { return TOrvObjectKind::Frame; }
};

}  // namespace orv
