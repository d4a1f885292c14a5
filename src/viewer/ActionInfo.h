#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/Text.h"

namespace orv {

// What a click, a key, a mouse button or the navigation panel asks the player to do.
enum TOrvActionKind : std::uint8_t {
  actNone = 0,
  actExit = 1,
  actPrevSlide = 2,
  actNextSlide = 3,
  actHelp = 4,
  actPause = 5,
  actPrint = 6,
  actGotoSlide = 7,  // Number: 1-based slide, 0 the first slide, -1 a slide id held in Text
  actOpenWebSite = 8,
  actWriteEmail = 9,
  actRunApp = 10,
  actRunAppAndExit = 11,
  actRunPresentation = 12,
  actStop = 13,
  actRunPresentationAndReturn = 14,
  actOpenDialog = 15,
  actCloseDialog = 16,
  actSaveSlide = 17,      // recognised; does nothing
  actChangePrinter = 18,  // recognised; does nothing
};

// An action record. The empty record (actNone, 0, empty text) means "no action".
struct TOrvActionInfo {
  std::uint8_t Kind = actNone;
  std::int32_t Number = 0;
  TWideString Text;

  friend bool operator==(const TOrvActionInfo&, const TOrvActionInfo&) = default;
};

// Turns the action text of a slide object into a record. Keywords and prefixes are matched on the
// whole text lower-cased (no trimming: a leading blank makes it no action); arguments are cut by
// position from the text as written, so they keep their case. Any text that matches nothing gives
// the empty record. Pure; callable from any thread.
TOrvActionInfo ParseAction(std::u16string_view text);

// The slide number of "gotoslide(...)": an optional sign and decimal digits, nothing else, within
// the signed 32-bit range. Anything else (blanks, hexadecimal, overflow, empty) is no number.
std::optional<std::int32_t> ParseSlideNumber(std::u16string_view text);

}  // namespace orv
