#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Text.h"

namespace orv {

// The whole time (milliseconds) of one key point as a speed storage keeps it.
struct TSpeedKeyTime {
  std::int32_t timeMs = 0;
  friend bool operator==(const TSpeedKeyTime&, const TSpeedKeyTime&) = default;
};

// A span of key points [first, last] (indices into the key points) over which a parameter moves
// eased: it accelerates up to fraction A of the span, cruises, and decelerates from fraction B.
// Always 0 <= A <= B <= 1 once stored.
struct TInterval {
  std::int32_t first = 0;
  std::int32_t last = 0;
  double a = 0;
  double b = 1;
  friend bool operator==(const TInterval&, const TInterval&) = default;
};

// Eased spans of one parameter group (pan, zoom or rotation) of a key-point list. Holds one key
// time per key point, in order, and the eased intervals between them. Its text form is a line of
// ";"-terminated fields (see LoadSpeed). Owned by its key-point list; one thread at a time.
class TSpeedStorage : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSpeedStorage)

  // Counts of key times and of intervals a text may give.
  static constexpr std::int32_t kMaxCount = 10000;

  const std::vector<TSpeedKeyTime>& KeyTimes() const { return m_keyTimes; }
  const std::vector<TInterval>& Intervals() const { return m_intervals; }
  double DefaultA() const { return m_defaultA; }
  double DefaultB() const { return m_defaultB; }

  // Called after every change of the key times or intervals.
  void SetChangeCallback(std::function<void()> callback) { m_onChange = std::move(callback); }

  // Removes every key time and interval; the defaults stay.
  void Clear();
  void AddKeyTime(std::int32_t timeMs);
  void SetKeyTimes(std::vector<TSpeedKeyTime> keyTimes);
  // Rebuilds the storage as plain linear motion over the given key times: one interval from the
  // first to the last with the defaults A = 0 and B = 1 when there are at least two.
  void ResetLinear(std::vector<TSpeedKeyTime> keyTimes);
  // Appends an interval; returns false (and stores nothing) when its indices are outside the key
  // times or reversed, or when it spans a single key point while there are several. A and B are
  // clamped to 0 <= A <= B <= 1.
  bool AddInterval(std::int32_t first, std::int32_t last, double a, double b);

  // Parses a speed text:
  //   k; k key times; j; j times (first; last; A; B;); optionally default A; default B;
  // Every field ends in ";". Counts outside 0..10,000, a missing ";" or a malformed number make
  // the whole text invalid: the storage is then reset to a single key time 0 without intervals and
  // false is returned. Intervals that do not fit the key times are dropped (not an error).
  bool LoadSpeed(std::u16string_view text);
  // The text form; reals in fixed notation with at most 16 decimals, without trailing zeros.
  TWideString SaveSpeed() const;

 private:
  void Changed();

  std::vector<TSpeedKeyTime> m_keyTimes;
  std::vector<TInterval> m_intervals;
  double m_defaultA = 0;
  double m_defaultB = 1;
  std::function<void()> m_onChange;
};

// The fixed-notation form used for A and B: "%.16f" without trailing zeros and without a trailing
// ".": 1 -> "1", 0.3 -> "0.3".
std::string FormatSpeedReal(double value);

}  // namespace orv
