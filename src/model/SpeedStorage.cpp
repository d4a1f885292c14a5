/*
 * Parses, edits and writes the speed text of a key-point list. A field reader splits the text at
 * each ";" and parses integers and reals that do not depend on the locale. LoadSpeed builds its
 * whole result in locals, commits it only when every field has parsed, and then checks the
 * intervals against the new key times. Each mutator clamps A and B and ends by running the change
 * callback. SaveSpeed writes the same field layout back, formatting reals through FormatSpeedReal.
 */
#include "model/SpeedStorage.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace orv {

namespace {

// Walks the ";"-terminated fields of a speed text.
class TFieldReader {
 public:
  explicit TFieldReader(std::u16string_view text) : m_text(text) {}

  bool AtEnd() const { return m_pos >= m_text.size(); }

  // The next field without its ";"; nullopt when no ";" ends it.
  std::optional<std::u16string_view> Next() {
    if (AtEnd()) return std::nullopt;
    const size_t end = m_text.find(u';', m_pos);
    // Text after the last ";" is never a field, so "1;2" yields "1" and then nothing.
    if (end == std::u16string_view::npos) return std::nullopt;
    std::u16string_view field = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    return field;
  }

  std::optional<std::int32_t> NextInt() {
    auto field = Next();
    if (!field) return std::nullopt;
    return ParseInt(*field);
  }

  std::optional<double> NextReal() {
    auto field = Next();
    if (!field) return std::nullopt;
    return ParseReal(*field);
  }

 private:
  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

  // Optional sign, decimal digits, fitting 32 bits.
  static std::optional<std::int32_t> ParseInt(std::u16string_view s) {
    size_t i = 0;
    bool negative = false;
    // The sign is consumed before the empty check, so a field of only "-" or "+" fails just like
    // an empty one.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    if (i == s.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
      if (!IsDigit(s[i])) return std::nullopt;
      value = value * 10 + (s[i] - u'0');
      // Stopping at 2^31 keeps value within 64 bits for any number of digits. 2^31 itself passes
      // so that "-2147483648" can be negated into range; the range test below rejects it when it
      // is positive.
      if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
  }

  // Optional sign, digits with an optional "." and fraction, optional exponent. The separator is
  // always ".", whatever the process locale says; "nan" and "inf" are not numbers here.
  static std::optional<double> ParseReal(std::u16string_view s) {
    std::string ascii;
    size_t i = 0;
    auto take = [&] { ascii.push_back(static_cast<char>(s[i++])); };
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) take();
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) take(), ++digits;
    if (i < s.size() && s[i] == u'.') {
      take();
      while (i < s.size() && IsDigit(s[i])) take(), ++digits;
    }
    // A digit must appear before or after the point: ".5" and "5." pass, while "." and "e5" fail.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
      take();
      if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) take();
      size_t expDigits = 0;
      while (i < s.size() && IsDigit(s[i])) take(), ++expDigits;
      if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, such as spaces or "nan", makes the field fail.
    if (i != s.size()) return std::nullopt;
    // strtod is locale-dependent; the text is rewritten with the locale's own separator.
    const char point = *std::localeconv()->decimal_point;
    // The text was built in "." form above. Under a locale that uses ",", this turns "0.25" into
    // "0,25" before strtod reads it.
    std::replace(ascii.begin(), ascii.end(), '.', point);
    const double value = std::strtod(ascii.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }

  std::u16string_view m_text;
  size_t m_pos = 0;
};

// Example: a = 1.5, b = 0.4 gives a = 1 and b = 1. With a = 0.7, b = 0.3, b becomes 0.7, so B
// never comes before A.
void ClampFractions(double& a, double& b) {
  a = std::clamp(a, 0.0, 1.0);
  b = std::clamp(b, a, 1.0);
}

}  // namespace

void TSpeedStorage::Changed() {
  if (m_onChange) m_onChange();
}

void TSpeedStorage::Clear() {
  m_keyTimes.clear();
  m_intervals.clear();
  Changed();
}

void TSpeedStorage::AddKeyTime(std::int32_t timeMs) {
  m_keyTimes.push_back({timeMs});
  Changed();
}

void TSpeedStorage::SetKeyTimes(std::vector<TSpeedKeyTime> keyTimes) {
  m_keyTimes = std::move(keyTimes);
  Changed();
}

void TSpeedStorage::ResetLinear(std::vector<TSpeedKeyTime> keyTimes) {
  m_keyTimes = std::move(keyTimes);
  m_intervals.clear();
  if (m_keyTimes.size() >= 2) {
    double a = m_defaultA;
    double b = m_defaultB;
    ClampFractions(a, b);
    // The single interval spans indices 0 to size - 1, so four key times give [0, 3].
    m_intervals.push_back({0, static_cast<std::int32_t>(m_keyTimes.size() - 1), a, b});
  }
  Changed();
}

bool TSpeedStorage::AddInterval(std::int32_t first, std::int32_t last, double a, double b) {
  const auto count = static_cast<std::int64_t>(m_keyTimes.size());
  if (first < 0 || last < first || last >= count) return false;
  // A span of one key point moves nothing; it is kept only where it is the storage's only point.
  if (first == last && count > 1) return false;
  ClampFractions(a, b);
  m_intervals.push_back({first, last, a, b});
  Changed();
  return true;
}

bool TSpeedStorage::LoadSpeed(std::u16string_view text) {
  std::vector<TSpeedKeyTime> keyTimes;
  std::vector<TInterval> intervals;
  double defaultA = m_defaultA;
  double defaultB = m_defaultB;

  // Fills only locals, so a failed parse leaves the defaults as they were.
  auto parse = [&]() -> bool {
    TFieldReader reader(text);
    const auto keyCount = reader.NextInt();
    // Example: "3;0;500;1000;1;0;2;0.2;0.8;" gives key times 0, 500 and 1000 and one interval [0,
    // 2] with A 0.2 and B 0.8. The text ends there, so the defaults stay.
    if (!keyCount || *keyCount < 0 || *keyCount > kMaxCount) return false;
    keyTimes.reserve(static_cast<size_t>(*keyCount));
    for (std::int32_t i = 0; i < *keyCount; ++i) {
      const auto time = reader.NextInt();
      if (!time) return false;
      keyTimes.push_back({*time});
    }
    const auto intervalCount = reader.NextInt();
    if (!intervalCount || *intervalCount < 0 || *intervalCount > kMaxCount) return false;
    intervals.reserve(static_cast<size_t>(*intervalCount));
    for (std::int32_t i = 0; i < *intervalCount; ++i) {
      const auto first = reader.NextInt();
      const auto last = reader.NextInt();
      const auto a = reader.NextReal();
      const auto b = reader.NextReal();
      if (!first || !last || !a || !b) return false;
      intervals.push_back({*first, *last, *a, *b});
    }
    // Default A and B are optional, but once any field follows the intervals, both must be present
    // and real.
    if (!reader.AtEnd()) {
      const auto a = reader.NextReal();
      const auto b = reader.NextReal();
      if (!a || !b) return false;
      defaultA = *a;
      defaultB = *b;
    }
    return true;
  };

  m_intervals.clear();
  if (!parse()) {
    // The failure state: the intervals are already cleared and one key time sits at 0. The
    // callback still runs.
    m_keyTimes.assign(1, TSpeedKeyTime{0});
    Changed();
    return false;
  }
  m_keyTimes = std::move(keyTimes);
  ClampFractions(defaultA, defaultB);
  m_defaultA = defaultA;
  m_defaultB = defaultB;
  // The project may name key points it does not have; such intervals are dropped one by one.
  for (const TInterval& interval : intervals) {
    const auto count = static_cast<std::int64_t>(m_keyTimes.size());
    // Checked against the key times just loaded, using the same rules as AddInterval.
    if (interval.first < 0 || interval.last < interval.first || interval.last >= count) continue;
    if (interval.first == interval.last && count > 1) continue;
    double a = interval.a;
    double b = interval.b;
    ClampFractions(a, b);
    m_intervals.push_back({interval.first, interval.last, a, b});
  }
  Changed();
  return true;
}

std::string FormatSpeedReal(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[400];
  // "%.16f" prints every integer digit of a finite double; the largest has 309, so 400 bytes hold
  // the whole result.
  const int written = std::snprintf(buffer, sizeof buffer, "%.16f", value);
  size_t length = written > 0 ? std::min(static_cast<size_t>(written), sizeof buffer - 1) : 0;
  // snprintf follows the locale, so its separator is turned back into "." to keep the saved text
  // the same under any locale.
  const char point = *std::localeconv()->decimal_point;
  bool hasPoint = false;
  for (size_t i = 0; i < length; ++i) {
    if (buffer[i] == point) {
      buffer[i] = '.';
      hasPoint = true;
    }
  }
  // Trailing zeros are cut back to the point, then the point itself goes. "100.0000000000000000"
  // becomes "100", because the point stops the cut before the integer zeros.
  if (hasPoint) {
    while (length > 0 && buffer[length - 1] == '0') --length;
    if (length > 0 && buffer[length - 1] == '.') --length;
  }
  // A tiny negative value rounds to "-0", which reads as 0.
  if (length == 2 && buffer[0] == '-' && buffer[1] == '0') return "0";
  return std::string(buffer, length);
}

TWideString TSpeedStorage::SaveSpeed() const {
  std::string text;
  auto field = [&text](const std::string& value) {
    text += value;
    text += ';';
  };
  // Fields are written in the order LoadSpeed reads them: the count, the key times, the interval
  // count, four fields per interval, then the defaults, which are always written.
  field(std::to_string(m_keyTimes.size()));
  for (const TSpeedKeyTime& keyTime : m_keyTimes) field(std::to_string(keyTime.timeMs));
  field(std::to_string(m_intervals.size()));
  for (const TInterval& interval : m_intervals) {
    field(std::to_string(interval.first));
    field(std::to_string(interval.last));
    field(FormatSpeedReal(interval.a));
    field(FormatSpeedReal(interval.b));
  }
  field(FormatSpeedReal(m_defaultA));
  field(FormatSpeedReal(m_defaultB));
  // Every character written is ASCII (digits, "-", "." and ";"), so widening each byte gives the
  // same text as UTF-16.
  return TWideString(text.begin(), text.end());
}

}  // namespace orv
