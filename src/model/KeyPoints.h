#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CommonObject.h"
#include "model/Smoother.h"
#include "model/SpeedStorage.h"

namespace orv {

class TCommonIniSection;

// The moment of its slide from which a key point's offset is counted.
enum class TKeyOrigin : std::uint8_t {
  SlideBegin = 0,       // S
  PrevEffectEnd = 1,    // S + T: the transition into the slide has finished
  NextEffectBegin = 2,  // E: the transition out of the slide starts
  SlideEnd = 3,         // E + N: the slide is no longer drawn
};
inline constexpr int kKeyOriginCount = 4;

// The animated parameters of a slide object. Angles are radians (the project writes degrees),
// opacity and scales are percent.
struct TKeyValues {
  float opacity = 100;
  float angle = 0;
  float angleX = 0;
  float angleY = 0;
  float scaleX = 100;
  float scaleY = 100;
  float positionX = 0;
  float positionY = 0;
  float depth = 0;
  float centreX = 0;
  float centreY = 0;
};

// The three parameter groups that may move eased.
enum class TSpeedKind : std::uint8_t { Pan = 0, Zoom = 1, Rotation = 2 };

float DegreesToRadians(float degrees);

class TKeyPointList;

// One key point: the parameter values its object takes at origin time + offset. Created only by
// its list (AddKeyPoint), which owns it.
class TKeyPoint : public TCommonObject {
 public:
  ORV_CLASS_NAME(TKeyPoint)

  TKeyPointList& List() const { return *m_list; }
  TKeyOrigin Origin() const { return m_origin; }
  double Offset() const { return m_offset; }
  // Origin time (from the list's owner) + offset, in milliseconds.
  double Time() const;
  // Time truncated toward zero (saturated to 32 bits): the key time of the speed storages.
  std::int32_t WholeTime() const;

  const TKeyValues& Values() const { return m_values; }

  // Each setter raises the changed flag when the value differs from the old one at four
  // decimals.
  void SetOpacity(float value) { Set(m_values.opacity, value); }
  void SetAngle(float radians) { Set(m_values.angle, radians); }
  void SetAngleX(float radians) { Set(m_values.angleX, radians); }
  void SetAngleY(float radians) { Set(m_values.angleY, radians); }
  void SetScaleX(float value) { Set(m_values.scaleX, value); }
  void SetScaleY(float value) { Set(m_values.scaleY, value); }
  void SetPosition(float x, float y) { Set(m_values.positionX, x), Set(m_values.positionY, y); }
  void SetDepth(float value) { Set(m_values.depth, value); }
  void SetCentre(float x, float y) { Set(m_values.centreX, x), Set(m_values.centreY, y); }
  void SetValues(const TKeyValues& values);

  bool Changed() const { return m_changed; }
  void ClearChanged() { m_changed = false; }

 private:
  friend class TKeyPointList;
  TKeyPoint(TKeyPointList& list, std::uint32_t sequence) : m_list(&list), m_sequence(sequence) {}
  void Set(float& field, float value);

  TKeyPointList* m_list;
  // Position of the point in the order it was added (its line in the project): keeps points of
  // equal time in a fixed order.
  std::uint32_t m_sequence;
  bool m_changed = false;
  double m_offset = 0;
  TKeyOrigin m_origin = TKeyOrigin::SlideBegin;
  TKeyValues m_values;
};

// A time-ordered list of key points and their evaluation. The owner supplies the origin times
// (OriginTime). Evaluate writes the current values; it allocates nothing and is called by one
// thread at a time.
class TKeyPointList : public TSmoother {
 public:
  ORV_CLASS_NAME(TKeyPointList)
  TKeyPointList();
  ~TKeyPointList() override;

  // The time of an origin of the owning slide, in milliseconds.
  virtual double OriginTime(TKeyOrigin origin) const = 0;

  size_t Count() const { return m_points.size(); }
  TKeyPoint& Point(size_t index) const { return *m_points[index]; }

  // The current values: written by Evaluate; while key points are read, the staging values that
  // AddKeyPoint copies into the new point.
  const TKeyValues& Current() const { return m_current; }
  TKeyValues& Staging() { return m_current; }
  float Opacity() const { return m_current.opacity; }
  float Angle() const { return m_current.angle; }
  float AngleX() const { return m_current.angleX; }
  float AngleY() const { return m_current.angleY; }
  float ScaleX() const { return m_current.scaleX; }
  float ScaleY() const { return m_current.scaleY; }
  float PositionX() const { return m_current.positionX; }
  float PositionY() const { return m_current.positionY; }
  float Depth() const { return m_current.depth; }
  float CentreX() const { return m_current.centreX; }
  float CentreY() const { return m_current.centreY; }

  double LastTime() const { return m_lastTime; }
  // Whether the last evaluated time lay between the slide's begin and end (origins 0 and 3).
  bool Inside() const { return m_inside; }

  bool PerspectiveCorrection() const { return m_perspective; }
  void SetPerspectiveCorrection(bool on) { m_perspective = on; }

  // Appends a key point with the staging values, the origin and the offset, and keeps the list in
  // time order (equal times in the order of adding) and the speed storages in step.
  TKeyPoint& AddKeyPoint(TKeyOrigin origin, double offset);

  // Sorts by time again; needed when the owner's origin times change.
  void Sort();

  void Evaluate(double timeMs);

  // The storage of a group, created as plain linear motion over the key points when missing.
  TSpeedStorage& GetSpeed(TSpeedKind kind);
  // The storage of a group, or null when it was never created.
  TSpeedStorage* FindSpeed(TSpeedKind kind) const { return m_speeds[Index(kind)].get(); }
  // Loads a group's speed text. A storage whose key times no longer match the key points in
  // number is rebuilt as plain linear motion over them. Returns false when the text was invalid
  // or did not fit.
  bool LoadSpeed(TSpeedKind kind, std::u16string_view text);

  // Writes the key points' whole times into the speed storages; a storage with another number
  // of key times is rebuilt as plain linear motion.
  void SynchroniseSpeeds();

  // Reads the key points of an object section: every child object whose class, lower-cased, is
  // "keypoint" (keys "Time", "Origin" and the nine parameters), then the speed texts "PanSpeed",
  // "ZoomSpeed" and "RotateSpeed". The list is cleared first. Malformed values take their
  // defaults.
  void ReadFromSection(const TCommonIniSection& section);

  // Destroys the key points and the speed storages; the current values stay.
  void Clear();

 private:
  static size_t Index(TSpeedKind kind) { return static_cast<size_t>(kind); }
  std::vector<TSpeedKeyTime> WholeTimes() const;
  // Fills m_times with every key point's time for one evaluation.
  void CacheTimes() const;
  // The interval of a storage that moves the parameter eased at time t, or null.
  const TInterval* FindEased(const TSpeedStorage* storage, double t) const;
  // Perspective-corrected time inside an eased span (unchanged where correction does not apply).
  double CorrectedSpanTime(const TInterval& span, double t) const;
  float EasedValue(const TInterval& span, float TKeyValues::*field, double u);

  std::vector<std::unique_ptr<TKeyPoint>> m_points;
  TKeyValues m_current;
  double m_lastTime = 0;
  bool m_inside = false;
  bool m_perspective = false;
  std::array<std::unique_ptr<TSpeedStorage>, 3> m_speeds;
  std::uint32_t m_nextSequence = 0;
  // Times of the key points during one evaluation (grown by AddKeyPoint, so Evaluate never
  // allocates).
  mutable std::vector<double> m_times;
};

// Supplies the origin times of a key-point list: the object's parameter block, which knows its
// slide's timing.
class TKeyPointOwner {
 public:
  virtual double OriginTime(TKeyOrigin origin) const = 0;

 protected:
  ~TKeyPointOwner() = default;
};

class TKeyPoints : public TKeyPointList {
 public:
  ORV_CLASS_NAME(TKeyPoints)
  explicit TKeyPoints(const TKeyPointOwner& owner) : m_owner(&owner) {}

  double OriginTime(TKeyOrigin origin) const override { return m_owner->OriginTime(origin); }
  const TKeyPointOwner& Owner() const { return *m_owner; }

 private:
  const TKeyPointOwner* m_owner;
};

}  // namespace orv
