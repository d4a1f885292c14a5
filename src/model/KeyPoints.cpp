/*
 * Animates an object's values (opacity, three angles, scales, position, depth, centre) between key
 * points, each timed as an offset from an origin. The list keeps its points sorted by time and
 * holds an optional speed storage per kind (pan, zoom, rotation). Each storage's key times must
 * equal the points' whole-number times, and AddKeyPoint, Sort and SynchroniseSpeeds keep that
 * agreement. Evaluate caches the times, finds the pair of points around t and fills m_current,
 * either linearly or through an eased interval. ReadFromSection rebuilds the points and speeds
 * from an ini section.
 */
#include "model/KeyPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <tuple>

#include "config/IniStorage.h"
#include "foundation/CaseFold.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"

namespace orv {

namespace {

// Values are equal for the changed flag when they agree at four decimals.
bool SameAtFourDecimals(double a, double b) {
  return std::nearbyint(a * 10000.0) == std::nearbyint(b * 10000.0);
}

// NaN gives 0, and values beyond the int32 range clamp to its ends. Otherwise the value truncates
// toward zero, so 3.9 gives 3 and -3.9 gives -3.
std::int32_t TruncateToInt32(double time) {
  if (std::isnan(time)) return 0;
  const double truncated = std::trunc(time);
  if (truncated <= std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (truncated >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(truncated);
}

// An interval moves eased when either its acceleration or its deceleration phase is at least
// about 1 % of the span; shorter phases are plain linear motion.
bool IsEased(const TInterval& interval) {
  // Example: a = 0.004 and b = 0.996 both round to 0, so the motion is linear; a = 0.2 makes it
  // eased.
  return std::nearbyint(interval.a * 100) != 0 || std::nearbyint((1 - interval.b) * 100) != 0;
}

// Perspective correction of a fraction between two key points of scales s0 and s1: equal steps
// of motion then look equal on screen while the picture approaches or recedes. The correction
// is skipped where the ratio has no meaning (s1 = 0, a negative or non-finite ratio).
std::optional<double> ScaleRatio(float s0, float s1) {
  if (s1 == 0) return std::nullopt;
  const double r = static_cast<double>(s0) / static_cast<double>(s1);
  if (!std::isfinite(r) || r < 0) return std::nullopt;
  return r;
}

// ReadChoiceNoCase's index is cast straight to TKeyOrigin, so this order must follow that
// enumeration.
constexpr std::u16string_view kOriginTexts[] = {u"slidebegin", u"preveffectend", u"nexteffectbegin",
                                                u"slideend"};

struct TSpeedKey {
  TSpeedKind kind;
  std::u16string_view key;
};
constexpr TSpeedKey kSpeedKeys[] = {
    {TSpeedKind::Pan, u"PanSpeed"},
    {TSpeedKind::Zoom, u"ZoomSpeed"},
    {TSpeedKind::Rotation, u"RotateSpeed"},
};

}  // namespace

float DegreesToRadians(float degrees) {
  return degrees * static_cast<float>(std::numbers::pi / 180.0);
}

// --- TKeyPoint ---

double TKeyPoint::Time() const {
  // Computed from the list's origin times on each call, so it moves when an origin moves.
  return m_list->OriginTime(m_origin) + m_offset;
}

std::int32_t TKeyPoint::WholeTime() const {
  return TruncateToInt32(Time());
}

// The value is always stored. Only a change visible at four decimals raises m_changed, and nothing
// here clears it.
void TKeyPoint::Set(float& field, float value) {
  if (!SameAtFourDecimals(field, value)) m_changed = true;
  field = value;
}

void TKeyPoint::SetValues(const TKeyValues& values) {
  SetOpacity(values.opacity);
  SetAngle(values.angle);
  SetAngleX(values.angleX);
  SetAngleY(values.angleY);
  SetScaleX(values.scaleX);
  SetScaleY(values.scaleY);
  SetPosition(values.positionX, values.positionY);
  SetDepth(values.depth);
  SetCentre(values.centreX, values.centreY);
}

// --- TKeyPointList ---

TKeyPointList::TKeyPointList() = default;
TKeyPointList::~TKeyPointList() = default;

// The new point starts from m_current, so it copies the values last evaluated or read; its
// sequence number fixes its place among points of equal time. The returned reference survives the
// sort, which moves only the owning pointers.
TKeyPoint& TKeyPointList::AddKeyPoint(TKeyOrigin origin, double offset) {
  auto point = std::unique_ptr<TKeyPoint>(new TKeyPoint(*this, m_nextSequence++));
  TKeyPoint& added = *point;
  added.m_values = m_current;
  added.m_origin = origin;
  added.m_offset = offset;
  m_points.push_back(std::move(point));
  m_times.reserve(m_points.size());
  for (auto& storage : m_speeds) {
    // Each existing storage is told the new time before the sort. SynchroniseSpeeds then compares
    // against the sorted times and, when the counts agree, replaces only the times, keeping the
    // intervals.
    if (storage) storage->AddKeyTime(added.WholeTime());
  }
  Sort();
  SynchroniseSpeeds();
  return added;
}

void TKeyPointList::Sort() {
  // Equal times keep the order in which the points were added (their order in the project).
  std::array<double, kKeyOriginCount> origins{};
  for (int i = 0; i < kKeyOriginCount; ++i) origins[i] = OriginTime(static_cast<TKeyOrigin>(i));
  auto timeOf = [&](const std::unique_ptr<TKeyPoint>& p) {
    return origins[static_cast<size_t>(p->m_origin)] + p->m_offset;
  };
  // std::sort is not stable, so the sequence number is what keeps the added order on ties.
  std::sort(m_points.begin(), m_points.end(), [&](const auto& a, const auto& b) {
    const double ta = timeOf(a);
    const double tb = timeOf(b);
    if (ta != tb) return ta < tb;
    return a->m_sequence < b->m_sequence;
  });
}

std::vector<TSpeedKeyTime> TKeyPointList::WholeTimes() const {
  std::vector<TSpeedKeyTime> times;
  times.reserve(m_points.size());
  for (const auto& point : m_points) times.push_back({point->WholeTime()});
  return times;
}

void TKeyPointList::SynchroniseSpeeds() {
  std::vector<TSpeedKeyTime> times;
  bool collected = false;
  for (auto& storage : m_speeds) {
    if (!storage) continue;
    if (!collected) {
      times = WholeTimes();
      collected = true;
    }
    // A storage already in step is left alone. One with the same count only takes the new times.
    if (storage->KeyTimes() == times) continue;
    if (storage->KeyTimes().size() == times.size()) {
      storage->SetKeyTimes(times);
    } else {
      // The storage describes other key points than the list has: its intervals cannot be
      // trusted, so the group falls back to plain linear motion.
      storage->ResetLinear(times);
    }
  }
}

TSpeedStorage& TKeyPointList::GetSpeed(TSpeedKind kind) {
  auto& storage = m_speeds[Index(kind)];
  if (!storage) {
    storage = std::make_unique<TSpeedStorage>();
    storage->ResetLinear(WholeTimes());
  }
  return *storage;
}

bool TKeyPointList::LoadSpeed(TSpeedKind kind, std::u16string_view text) {
  TSpeedStorage& storage = GetSpeed(kind);
  bool ok = storage.LoadSpeed(text);
  // A text that parsed but describes a different number of points is replaced by linear motion and
  // reported as a failure.
  if (storage.KeyTimes().size() != m_points.size()) {
    storage.ResetLinear(WholeTimes());
    ok = false;
  }
  return ok;
}

// m_times, m_current and the sequence counter are left as they are. CacheTimes resizes m_times
// before any use, and only the relative order of sequence numbers matters.
void TKeyPointList::Clear() {
  m_points.clear();
  for (auto& storage : m_speeds) storage.reset();
}

// m_times runs parallel to m_points and is rebuilt on every Evaluate, since origin times may have
// moved. FindEased and CorrectedSpanTime read it.
void TKeyPointList::CacheTimes() const {
  std::array<double, kKeyOriginCount> origins{};
  for (int i = 0; i < kKeyOriginCount; ++i) origins[i] = OriginTime(static_cast<TKeyOrigin>(i));
  m_times.resize(m_points.size());
  for (size_t i = 0; i < m_points.size(); ++i) {
    m_times[i] = origins[static_cast<size_t>(m_points[i]->m_origin)] + m_points[i]->m_offset;
  }
}

// Intervals with out-of-range or reversed indices are skipped. The break assumes the intervals are
// in time order. A covering interval that is not eased does not end the search, so a later
// interval covering t may still be returned.
const TInterval* TKeyPointList::FindEased(const TSpeedStorage* storage, double t) const {
  if (storage == nullptr) return nullptr;
  const auto count = static_cast<std::int64_t>(m_points.size());
  for (const TInterval& interval : storage->Intervals()) {
    if (interval.first < 0 || interval.last >= count || interval.first > interval.last) continue;
    const double first = m_times[static_cast<size_t>(interval.first)];
    const double last = m_times[static_cast<size_t>(interval.last)];
    if (last < t) continue;
    if (first > t) break;
    if (IsEased(interval)) return &interval;
  }
  return nullptr;
}

double TKeyPointList::CorrectedSpanTime(const TInterval& span, double t) const {
  if (!m_perspective) return t;
  const double first = m_times[static_cast<size_t>(span.first)];
  const double last = m_times[static_cast<size_t>(span.last)];
  const double length = last - first;
  if (length == 0) return t;
  const double c = (t - first) / length;
  if (!(c > 0 && c < 1)) return t;
  const auto r = ScaleRatio(m_points[static_cast<size_t>(span.first)]->m_values.scaleX,
                            m_points[static_cast<size_t>(span.last)]->m_values.scaleX);
  if (!r) return t;
  // Example: scales 50 then 100 give r = 0.5, and halfway (c = 0.5) maps to 0.25 / 0.75, a third
  // of the way in.
  return first + length * c * *r / (1 - c * (1 - *r));
}

// The length comes from whole times, and u is measured from the first point's whole time. With a
// length of 1000, a = 0.2 and b = 0.7, the phase lengths passed are 300, 500 and 200.
float TKeyPointList::EasedValue(const TInterval& span, float TKeyValues::*field, double u) {
  const TKeyPoint& first = *m_points[static_cast<size_t>(span.first)];
  const TKeyPoint& last = *m_points[static_cast<size_t>(span.last)];
  const double length =
      static_cast<double>(last.WholeTime()) - static_cast<double>(first.WholeTime());
  SetupProfile(last.m_values.*field, first.m_values.*field, (1 - span.b) * length,
               (span.b - span.a) * length, span.a * length);
  return static_cast<float>(EvaluateProfile(u));
}

void TKeyPointList::Evaluate(double t) {
  m_lastTime = t;
  // Set before the empty check, so it holds even for a list without points.
  m_inside = OriginTime(TKeyOrigin::SlideBegin) <= t && t <= OriginTime(TKeyOrigin::SlideEnd);
  if (m_points.empty()) return;
  CacheTimes();

  size_t i = 0;
  while (i < m_points.size() && !(m_times[i] > t)) ++i;
  if (i == 0) {
    m_current = m_points.front()->m_values;
    return;
  }
  if (i == m_points.size()) {
    m_current = m_points.back()->m_values;
    return;
  }

  const TKeyValues& p = m_points[i - 1]->m_values;
  const TKeyValues& q = m_points[i]->m_values;
  const double span = m_times[i] - m_times[i - 1];
  const float f = span > 0 ? static_cast<float>(t - m_times[i - 1]) / static_cast<float>(span) : 0;
  float fc = f;
  // Only scale and position use the corrected fraction fc; opacity, angles and centre use f.
  if (m_perspective) {
    if (const auto r = ScaleRatio(p.scaleX, q.scaleX)) {
      const float rf = static_cast<float>(*r);
      const float numerator = f * rf;
      // The denominator is 0 only where r = 0, and then so is the numerator: the value stays.
      fc = numerator == 0 ? 0 : numerator / (1 - f * (1 - rf));
    }
  }
  auto lerp = [](float a, float b, float x) { return a + (b - a) * x; };

  m_current.opacity = lerp(p.opacity, q.opacity, f);

  // Each group looks for an eased interval in its own speed storage. Rotation measures u from the
  // first point's whole time without perspective correction, while zoom and pan use the corrected
  // time.
  if (const TInterval* eased = FindEased(FindSpeed(TSpeedKind::Rotation), t)) {
    const double u = t - m_points[static_cast<size_t>(eased->first)]->WholeTime();
    m_current.angle = EasedValue(*eased, &TKeyValues::angle, u);
    m_current.angleX = EasedValue(*eased, &TKeyValues::angleX, u);
    m_current.angleY = EasedValue(*eased, &TKeyValues::angleY, u);
  } else {
    m_current.angle = lerp(p.angle, q.angle, f);
    m_current.angleX = lerp(p.angleX, q.angleX, f);
    m_current.angleY = lerp(p.angleY, q.angleY, f);
  }

  if (const TInterval* eased = FindEased(FindSpeed(TSpeedKind::Zoom), t)) {
    const double u =
        CorrectedSpanTime(*eased, t) - m_points[static_cast<size_t>(eased->first)]->WholeTime();
    m_current.scaleX = EasedValue(*eased, &TKeyValues::scaleX, u);
    m_current.scaleY = EasedValue(*eased, &TKeyValues::scaleY, u);
  } else {
    m_current.scaleX = lerp(p.scaleX, q.scaleX, fc);
    m_current.scaleY = lerp(p.scaleY, q.scaleY, fc);
  }

  m_current.centreX = lerp(p.centreX, q.centreX, f);
  m_current.centreY = lerp(p.centreY, q.centreY, f);

  if (const TInterval* eased = FindEased(FindSpeed(TSpeedKind::Pan), t)) {
    const double u =
        CorrectedSpanTime(*eased, t) - m_points[static_cast<size_t>(eased->first)]->WholeTime();
    m_current.positionX = EasedValue(*eased, &TKeyValues::positionX, u);
    m_current.positionY = EasedValue(*eased, &TKeyValues::positionY, u);
    m_current.depth = EasedValue(*eased, &TKeyValues::depth, u);
  } else {
    m_current.positionX = lerp(p.positionX, q.positionX, fc);
    m_current.positionY = lerp(p.positionY, q.positionY, fc);
    m_current.depth = lerp(p.depth, q.depth, fc);
  }
}

// Each keypoint object is read into m_current with a default for every value, and AddKeyPoint
// copies it into the new point. Afterwards, m_current holds the last point read.
void TKeyPointList::ReadFromSection(const TCommonIniSection& section) {
  Clear();
  for (const TIniObject* object = section.FirstObject(); object != nullptr;
       object = section.NextObject(*object)) {
    if (LowerCase(object->ObjectClass()) != u"keypoint") continue;
    const double offset = object->ReadReal(u"Time", 0);
    // An unlisted origin text gives index 0, "slidebegin".
    const int origin = object->ReadChoiceNoCase(u"Origin", kOriginTexts, 0);
    TKeyValues& v = m_current;
    v.opacity = static_cast<float>(object->ReadReal(u"Opacity", 100));
    v.angle = DegreesToRadians(static_cast<float>(object->ReadReal(u"Angle", 0)));
    v.scaleX = static_cast<float>(object->ReadReal(u"ScaleX", 100));
    v.scaleY = static_cast<float>(object->ReadReal(u"ScaleY", 100));
    std::tie(v.positionX, v.positionY) = object->ReadRealPair(u"Position", {0.0f, 0.0f});
    v.depth = static_cast<float>(object->ReadReal(u"ZPos", 0));
    std::tie(v.centreX, v.centreY) = object->ReadRealPair(u"CenterPos", {0.0f, 0.0f});
    v.angleX = DegreesToRadians(static_cast<float>(object->ReadReal(u"AngleX", 0)));
    v.angleY = DegreesToRadians(static_cast<float>(object->ReadReal(u"AngleY", 0)));
    AddKeyPoint(static_cast<TKeyOrigin>(origin), offset);
  }
  for (const TSpeedKey& speed : kSpeedKeys) {
    // Called for its effect: every kind gets a storage with linear motion even when the section
    // has no text for it.
    GetSpeed(speed.kind);
    const TIniIdent* ident = section.FindIdent(speed.key);
    if (ident == nullptr) continue;
    if (!LoadSpeed(speed.kind, ident->Value())) {
      GlobalLog().WriteLine("Key points: the speed text of " + WideToUTF8(speed.key) + " in \"" +
                            WideToUTF8(section.Name()) +
                            "\" is malformed or does not fit its key points; linear motion used");
    }
  }
}

}  // namespace orv
