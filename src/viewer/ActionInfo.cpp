#include "viewer/ActionInfo.h"

#include <algorithm>
#include <array>

#include "foundation/CaseFold.h"

namespace orv {

namespace {

struct TKeyword {
  std::u16string_view text;
  TOrvActionKind kind;
};

constexpr std::array<TKeyword, 11> kKeywords{{
    {u"exit", actExit},
    {u"nextslide", actNextSlide},
    {u"prevslide", actPrevSlide},
    {u"help", actHelp},
    {u"gotofirstslide", actGotoSlide},
    {u"pause", actPause},
    {u"print", actPrint},
    {u"stop", actStop},
    {u"closedialog", actCloseDialog},
    {u"saveslide", actSaveSlide},
    {u"changeprinter", actChangePrinter},
}};

// A prefixed form: the argument starts at the 1-based position `start` and is len - `trim` units
// long, which skips the opening quote and drops the closing quote and parenthesis (for
// "gotoslide(" only the parenthesis: its argument is not quoted).
struct TPrefix {
  std::u16string_view text;
  TOrvActionKind kind;
  std::int64_t start;
  std::int64_t trim;
};

// Tried in this order; each is compared on its own length only, and none is a prefix of an
// earlier one, so "runappandexit(" never reads as "runapp(".
constexpr std::array<TPrefix, 8> kPrefixes{{
    {u"gotoslide(", actGotoSlide, 11, 11},
    {u"openwebsite(", actOpenWebSite, 14, 15},
    {u"writeemail(", actWriteEmail, 13, 14},
    {u"runapp(", actRunApp, 9, 10},
    {u"runappandexit(", actRunAppAndExit, 16, 17},
    {u"runpresentation(", actRunPresentation, 18, 19},
    {u"runpresentationandreturn(", actRunPresentationAndReturn, 27, 28},
    {u"opendialog(", actOpenDialog, 13, 14},
}};

// `count` units from the 1-based position `start`, clipped to the text; empty when nothing is
// left, so a text too short for its form gives a shorter or empty argument, never a fault.
std::u16string_view CutArgument(std::u16string_view text, std::int64_t start, std::int64_t count) {
  const auto length = static_cast<std::int64_t>(text.size());
  if (count <= 0 || start > length) return {};
  return text.substr(static_cast<size_t>(start - 1),
                     static_cast<size_t>(std::min(count, length - start + 1)));
}

}  // namespace

std::optional<std::int32_t> ParseSlideNumber(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // The magnitude is gathered in 64 bits and checked after every digit, so no overflow happens.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

TOrvActionInfo ParseAction(std::u16string_view text) {
  // Lower-casing maps code unit to code unit, so positions in the lower-cased text are positions
  // in the text as written.
  const TWideString lower = LowerCase(text);
  TOrvActionInfo result;
  for (const TKeyword& keyword : kKeywords) {
    if (lower == keyword.text) {
      result.Kind = keyword.kind;
      return result;
    }
  }
  const auto length = static_cast<std::int64_t>(text.size());
  for (const TPrefix& prefix : kPrefixes) {
    if (!lower.starts_with(prefix.text)) continue;
    const std::u16string_view argument = CutArgument(text, prefix.start, length - prefix.trim);
    result.Kind = prefix.kind;
    result.Text = TWideString(argument);
    if (prefix.kind == actGotoSlide) result.Number = ParseSlideNumber(argument).value_or(-1);
    return result;
  }
  return result;
}

}  // namespace orv
