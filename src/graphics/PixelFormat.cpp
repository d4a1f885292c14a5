/*
 * Turns a format name into its component list and derives a format's bit count, byte size,
 * packing, alpha and kind from that list; the constructor only inspects what the parser returned.
 */
#include "graphics/PixelFormat.h"

#include <algorithm>
#include <limits>

namespace orv {

std::vector<TFormatComponent> ParseFormatComponents(std::string_view name) {
  std::vector<TFormatComponent> components;
  TFormatComponent current;
  bool inDigits = false;
  int64_t width = 0;
  auto closeComponent = [&] {
    current.Width = static_cast<int32_t>(width);
    components.push_back(current);
    current = TFormatComponent{};
    inDigits = false;
    width = 0;
  };
  for (char c : name) {
    if (c >= '0' && c <= '9') {
      inDigits = true;
      // Saturating keeps a long digit run from overflowing: "R99999999999" gives width 2147483647.
      width = std::min<int64_t>(width * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
      continue;
    }
    // A letter after digits starts the next component; letters before any digits overwrite each
    // other, so "RG8" yields one G component of 8 bits.
    if (inDigits) closeComponent();
    switch (c) {
      case 'A':
      case 'a':
      case 'Y':
      case 'y':
        current.Channel = TChannel::A;
        break;
      case 'B':
      case 'b':
        current.Channel = TChannel::B;
        break;
      case 'G':
      case 'g':
        current.Channel = TChannel::G;
        break;
      case 'R':
      case 'r':
        current.Channel = TChannel::R;
        break;
      case 'X':
      case 'x':
        current.Channel = TChannel::X;
        break;
      default:
        break;
    }
  }
  // Trailing digits close the last component; a trailing letter with no digits is dropped.
  if (inDigits) closeComponent();
  std::reverse(components.begin(), components.end());
  return components;
}

TPixelFormat::TPixelFormat(std::string name)
    : m_name(std::move(name)), m_components(ParseFormatComponents(m_name)) {
  int64_t bits = 0;
  bool hasColour = false;
  for (const TFormatComponent& component : m_components) {
    bits += component.Width;
    if (component.Channel != TChannel::X && component.Width % 8 != 0) m_isPacked = true;
    if (component.Channel == TChannel::A) m_hasAlpha = true;
    if (component.Channel == TChannel::R || component.Channel == TChannel::G ||
        component.Channel == TChannel::B)
      hasColour = true;
  }
  bits = std::min<int64_t>(bits, std::numeric_limits<int32_t>::max());
  m_bitCount = static_cast<int32_t>(bits);
  // Rounds bits up to whole bytes: 24 gives 3, 5 gives 1, and 0 gives (0-1)/8+1 = 1 because
  // integer division truncates toward zero.
  m_bytesPerPixel = static_cast<int32_t>((bits - 1) / 8 + 1);
  // "Y8" has no colour and gets 2, "A8R8G8B8" gets 3, "R8G8B8" gets 0.
  m_formatKind = !hasColour ? 2 : (m_hasAlpha ? 3 : 0);
}

}  // namespace orv
