/*
 * Turns command-line text into a switch store. Split breaks narrow or UTF-16 text into parameters.
 * The constructor walks the raw parameters, keeps one TCommand per switch under its lower-cased
 * UTF-16 key, and appends each value to the switch last seen. Lookups build their key with the
 * same SwitchKey, so the case in which a switch was written does not matter. ValueAsInteger and
 * CommandsHash are free helpers on UTF-8 text.
 */
#include "app/CommandsStorage.h"

#include "foundation/CaseFold.h"
#include "foundation/Utf8.h"

namespace orv {

namespace {

template <class TChar>
std::vector<std::basic_string<TChar>> Split(std::basic_string_view<TChar> text) {
  using TString = std::basic_string<TChar>;
  std::vector<TString> parameters;
  // Codes up to 32 count as blanks; the break at the `< 33` test below uses the same set, so
  // skipping and ending a parameter agree.
  const auto isBlank = [](TChar c) { return static_cast<uint32_t>(c) <= 32; };
  size_t pos = 0;
  const size_t size = text.size();
  for (;;) {
    while (pos < size && isBlank(text[pos])) ++pos;
    if (pos >= size) break;
    size_t start = pos;
    bool inQuotes = false;
    while (pos < size) {
      TChar c = text[pos];
      // A quote only flips the state and stays in the span, so blanks between quotes are kept. For
      // `a"b c"d e` the span is `a"b c"d`, which becomes `ab cd`, then `e` follows.
      if (c == TChar('"'))
        inQuotes = !inQuotes;
      else if (!inQuotes && static_cast<uint32_t>(c) < 33)
        break;
      ++pos;
    }
    std::basic_string_view<TChar> span = text.substr(start, pos - start);
    // Outer quotes go first, then any left inside. `""` leaves an empty span, which is still
    // pushed as an empty parameter.
    if (!span.empty() && span.front() == TChar('"')) span.remove_prefix(1);
    if (!span.empty() && span.back() == TChar('"')) span.remove_suffix(1);
    TString parameter;
    parameter.reserve(span.size());
    for (TChar c : span)
      if (c != TChar('"')) parameter += c;
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

// UTF-16 form of a UTF-8 text; bytes that are not UTF-8 are widened one for one so that every
// text has a key.
TWideString Widen(std::string_view text) {
  // Text that is not valid UTF-8 is not rejected. Each byte becomes one UTF-16 unit, so every byte
  // string still yields a key and a hash.
  try {
    return UTF8ToWide(text);
  } catch (const EInvalidUTF8Char&) {
    TWideString wide;
    wide.reserve(text.size());
    for (char c : text) wide += static_cast<TWideChar>(static_cast<unsigned char>(c));
    return wide;
  }
}

}  // namespace

std::vector<TWideString> SplitCommandLine(std::u16string_view text) {
  return Split<char16_t>(text);
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  return Split<char>(text);
}

TCommandsStorage::TCommandsStorage(std::span<const std::string> parameters)
    : THashList(kBucketCount), m_raw(parameters.begin(), parameters.end()) {
  // Values that come before the first switch collect under the empty-name switch. FindOrAdd
  // returns an existing entry, so a repeated switch keeps adding to the same TCommand.
  TCommand* current = &static_cast<TCommand&>(FindOrAdd(u""));
  for (const std::string& parameter : m_raw) {
    // Empty parameters, such as `""` from SplitCommandLine, are dropped here and add no value.
    if (parameter.empty()) continue;
    if (parameter.front() == '-') {
      // A lone "-" gives the empty key, so its values join the leading empty-name switch.
      current =
          &static_cast<TCommand&>(FindOrAdd(SwitchKey(std::string_view(parameter).substr(1))));
    } else {
      current->AddValue(parameter);
    }
  }
}

std::unique_ptr<TCommandsStorage> TCommandsStorage::FromCommandLine(
    std::u16string_view commandLine) {
  std::vector<std::string> parameters;
  for (const TWideString& parameter : SplitCommandLine(commandLine))
    parameters.push_back(WideToUTF8(parameter));
  return std::make_unique<TCommandsStorage>(parameters);
}

// Entries are created as TCommand here. The static casts in the constructor and in Command depend
// on this.
std::unique_ptr<TKeyItem> TCommandsStorage::NewItem(THashItem& bucket, const TWideString& key) {
  return std::make_unique<TCommand>(bucket, key);
}

TWideString TCommandsStorage::SwitchKey(std::string_view name) {
  return LowerCase(Widen(name));
}

const TCommand* TCommandsStorage::Command(std::string_view name) const {
  return static_cast<const TCommand*>(FindShared(SwitchKey(name)));
}

bool TCommandsStorage::HasSwitch(std::string_view name) const {
  return Command(name) != nullptr;
}

bool TCommandsStorage::GetSwitchValue(std::string_view name, size_t index,
                                      std::string& text) const {
  const TCommand* command = Command(name);
  // An index at or past the value count fails without touching `text`.
  if (command == nullptr || index >= command->ValueCount()) return false;
  text = command->Value(index).Text();
  return true;
}

std::optional<std::string> TCommandsStorage::SwitchValue(std::string_view name,
                                                         size_t index) const {
  std::string text;
  if (!GetSwitchValue(name, index, text)) return std::nullopt;
  return text;
}

bool TCommandsStorage::HasParameter(std::string_view text) const {
  for (const std::string& parameter : m_raw)
    if (parameter == text) return true;
  return false;
}

// The text must be exactly an optional sign followed by digits; leading blanks, an empty text, or
// a sign alone give `fallback`.
int32_t ValueAsInteger(std::string_view text, int32_t fallback) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return fallback;
  int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
    // Stopping at 2147483648 keeps the int64 from overflowing on long digit runs. That magnitude
    // is allowed so that "-2147483648" is accepted, while "2147483648" is rejected after the sign
    // is applied.
    if (value > 2147483648LL) return fallback;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return fallback;
  return static_cast<int32_t>(value);
}

int32_t ValueAsInteger(const TCommandItem& item, int32_t fallback) {
  return ValueAsInteger(item.Text(), fallback);
}

// Uses the same widening as SwitchKey but without lower-casing, so case changes the hash.
uint32_t CommandsHash(std::string_view text) {
  return HashText(Widen(text));
}

}  // namespace orv
