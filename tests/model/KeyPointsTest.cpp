#include "model/KeyPoints.h"

#include "config/IniStorage.h"
#include "foundation/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace orv {
namespace {

// A slide with S = 0, T = 1,000, E = 5,000 and N = 1,000.
class TFixedOwner : public TKeyPointOwner {
 public:
  double OriginTime(TKeyOrigin origin) const override {
    return m_times[static_cast<size_t>(origin)];
  }
  double m_times[4] = {0, 1000, 5000, 6000};
};

struct TPointRow {
  double offset;
  TKeyValues values;
  TKeyOrigin origin = TKeyOrigin::SlideBegin;
};

TKeyValues Opacity(float v) {
  TKeyValues values;
  values.opacity = v;
  return values;
}
TKeyValues ScaleX(float v) {
  TKeyValues values;
  values.scaleX = v;
  return values;
}
TKeyValues PositionX(float v) {
  TKeyValues values;
  values.positionX = v;
  return values;
}

void AddPoints(TKeyPointList& list, const std::vector<TPointRow>& points) {
  for (const TPointRow& pointRow : points) {
    list.Staging() = pointRow.values;
    list.AddKeyPoint(pointRow.origin, pointRow.offset);
  }
}

struct TEvalCase {
  const char* name;
  std::vector<TPointRow> points;
  bool perspective;
  // Applied after the points are added (speed texts).
  std::function<void(TKeyPointList&)> setup;
  double time;
  float TKeyValues::*field;
  float expected;
};

// Evaluation at a time: holds outside the key points, linear, eased and perspective-corrected
// spans, equal times and origins.
TEST(KeyPoints, EvaluatesTable) {
  const auto eased = [](const char* text) {
    return [text](TKeyPointList& list) {
      const std::string ascii(text);
      list.LoadSpeed(TSpeedKind::Pan, TWideString(ascii.begin(), ascii.end()));
    };
  };
  const std::vector<TPointRow> zoom = {{0, ScaleX(100)}, {1000, ScaleX(200)}};
  const std::vector<TPointRow> pan4 = {
      {0, PositionX(0)}, {1000, PositionX(-500)}, {3000, PositionX(900)}, {4000, PositionX(100)}};
  const char* quarter = "4;0;1000;3000;4000;1;0;3;0.25;0.75;0;1;";
  const std::vector<TEvalCase> cases = {
      {"linear", {{0, Opacity(0)}, {1000, Opacity(100)}}, false, {}, 250, &TKeyValues::opacity, 25},
      {"hold before",
       {{0, Opacity(0)}, {1000, Opacity(100)}},
       false,
       {},
       -5,
       &TKeyValues::opacity,
       0},
      {"hold after",
       {{0, Opacity(0)}, {1000, Opacity(100)}},
       false,
       {},
       9e9,
       &TKeyValues::opacity,
       100},
      {"at a key point",
       {{0, Opacity(0)}, {1000, Opacity(50)}, {2000, Opacity(0)}},
       false,
       {},
       1000,
       &TKeyValues::opacity,
       50},
      {"single point", {{700, Opacity(42)}}, false, {}, 100, &TKeyValues::opacity, 42},
      {"single point after", {{700, Opacity(42)}}, false, {}, 1e6, &TKeyValues::opacity, 42},
      {"equal times take the later line",
       {{0, Opacity(0)}, {1000, Opacity(10)}, {1000, Opacity(90)}, {2000, Opacity(0)}},
       false,
       {},
       1000,
       &TKeyValues::opacity,
       90},
      {"equal times, segment before",
       {{0, Opacity(0)}, {1000, Opacity(10)}, {1000, Opacity(90)}},
       false,
       {},
       500,
       &TKeyValues::opacity,
       5},
      {"origin NextEffectBegin",
       {{0, Opacity(0)}, {-1000, Opacity(100), TKeyOrigin::NextEffectBegin}},
       false,
       {},
       2000,
       &TKeyValues::opacity,
       50},
      {"origins reorder points",
       {{0, Opacity(100), TKeyOrigin::SlideEnd}, {0, Opacity(0), TKeyOrigin::SlideBegin}},
       false,
       {},
       3000,
       &TKeyValues::opacity,
       50},
      {"zoom linear without correction", zoom, false, {}, 500, &TKeyValues::scaleX, 150},
      {"zoom perspective-corrected", zoom, true, {}, 500, &TKeyValues::scaleX, 100 + 100 / 3.0f},
      {"zoom from scale 0 stays",
       {{0, ScaleX(0)}, {1000, ScaleX(100)}},
       true,
       {},
       500,
       &TKeyValues::scaleX,
       0},
      {"negative ratio is not corrected",
       {{0, ScaleX(-100)}, {1000, ScaleX(100)}},
       true,
       {},
       250,
       &TKeyValues::scaleX,
       -50},
      {"eased 500", pan4, false, eased(quarter), 500, &TKeyValues::positionX, 4.1666667f},
      {"eased 1000", pan4, false, eased(quarter), 1000, &TKeyValues::positionX, 16.666667f},
      {"eased 2000 ignores inner points", pan4, false, eased(quarter), 2000, &TKeyValues::positionX,
       50},
      {"eased 3500", pan4, false, eased(quarter), 3500, &TKeyValues::positionX, 95.833336f},
      {"eased 4000", pan4, false, eased(quarter), 4000, &TKeyValues::positionX, 100},
      {"nearly linear interval is linear", pan4, false,
       eased("4;0;1000;3000;4000;1;0;3;0.001;0.999;0;1;"), 500, &TKeyValues::positionX, -250},
      {"eased pan leaves centre linear",
       {{0, TKeyValues{}},
        {1000,
         [] {
           TKeyValues v;
           v.centreX = 10;
           v.positionX = 10;
           return v;
         }()}},
       false,
       eased("2;0;1000;1;0;1;0.5;0.5;"),
       250,
       &TKeyValues::centreX,
       2.5f},
  };
  for (const TEvalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFixedOwner owner;
    TKeyPoints list(owner);
    list.SetPerspectiveCorrection(c.perspective);
    AddPoints(list, c.points);
    if (c.setup) c.setup(list);
    list.Evaluate(c.time);
    EXPECT_NEAR(list.Current().*c.field, c.expected, 1e-3);
  }
}

// An eased span with perspective correction runs on the corrected time: with scales 100 -> 200
// and no acceleration phase the span is linear in corrected time, so halfway gives 133.33.
TEST(KeyPoints, EasedZoomUsesCorrectedTime) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  list.SetPerspectiveCorrection(true);
  AddPoints(list, {{0, ScaleX(100)}, {1000, ScaleX(200)}});
  // A = 0, B = 0.5: cruise for the first half, decelerate in the second.
  list.LoadSpeed(TSpeedKind::Zoom, u"2;0;1000;1;0;1;0;0.5;");
  list.Evaluate(500);
  // Corrected time 333.33 lies in the cruise phase: m = 100 / 1500, value = 100 + 2m * 333.33.
  EXPECT_NEAR(list.ScaleX(), 100 + 2 * (100.0 / 1500) * (1000.0 / 3), 1e-3);
}

// The rotation group is eased per angle; the angles are radians.
TEST(KeyPoints, EasedRotationAndAngleUnits) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  TKeyValues start;
  TKeyValues end;
  end.angle = DegreesToRadians(90);
  end.angleY = DegreesToRadians(-180);
  AddPoints(list, {{0, start}, {4000, end}});
  list.LoadSpeed(TSpeedKind::Rotation, u"2;0;4000;1;0;1;0.25;0.75;");
  list.Evaluate(2000);
  EXPECT_NEAR(list.Angle(), std::numbers::pi / 4, 1e-5);
  EXPECT_NEAR(list.AngleY(), -std::numbers::pi / 2, 1e-5);
  list.Evaluate(500);
  EXPECT_NEAR(list.Angle(), std::numbers::pi / 2 * (1.0 / 24), 1e-5);
}

// The inside flag covers the slide from its begin to its end, both included.
TEST(KeyPoints, InsideFlagFollowsSlideOrigins) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  for (const auto& [time, inside] : std::vector<std::pair<double, bool>>{
           {-1, false}, {0, true}, {6000, true}, {6000.5, false}}) {
    SCOPED_TRACE(time);
    list.Evaluate(time);
    EXPECT_EQ(list.Inside(), inside);
    EXPECT_EQ(list.LastTime(), time);
  }
}

// A list without key points keeps its current values, which start at the key-point defaults.
TEST(KeyPoints, EmptyListKeepsDefaults) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  list.Evaluate(100);
  EXPECT_EQ(list.Opacity(), 100);
  EXPECT_EQ(list.ScaleX(), 100);
  EXPECT_EQ(list.ScaleY(), 100);
  EXPECT_EQ(list.PositionX(), 0);
}

// Setting a value raises the changed flag only when it differs at four decimals.
TEST(KeyPoints, ChangedFlagAtFourDecimals) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  TKeyPoint& point = list.AddKeyPoint(TKeyOrigin::SlideBegin, 0);
  EXPECT_FALSE(point.Changed());
  point.SetOpacity(100.00001f);
  EXPECT_FALSE(point.Changed());
  point.SetOpacity(99.999f);
  EXPECT_TRUE(point.Changed());
  point.ClearChanged();
  point.SetPosition(0, 0.0002f);
  EXPECT_TRUE(point.Changed());
}

// Adding a key point between others keeps the speed storages' key times in step with the sorted
// points, and a storage that does not fit the points is rebuilt as linear motion.
TEST(KeyPoints, SpeedStoragesFollowKeyPoints) {
  TFixedOwner owner;
  TKeyPoints list(owner);
  AddPoints(list, {{0, {}}, {3000.7, {}}});
  TSpeedStorage& pan = list.GetSpeed(TSpeedKind::Pan);
  EXPECT_EQ(pan.SaveSpeed(), u"2;0;3000;1;0;1;0;1;0;1;");
  AddPoints(list, {{-1500.9, {}, TKeyOrigin::PrevEffectEnd}});
  EXPECT_EQ(list.Point(0).WholeTime(), -500);
  EXPECT_EQ(pan.SaveSpeed(), u"3;-500;0;3000;1;0;1;0;1;0;1;");

  EXPECT_FALSE(list.LoadSpeed(TSpeedKind::Zoom, u"2;0;3000;1;0;1;0.5;0.5;"));
  EXPECT_EQ(list.GetSpeed(TSpeedKind::Zoom).SaveSpeed(), u"3;-500;0;3000;1;0;2;0;1;0;1;");
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.FindSpeed(TSpeedKind::Pan), nullptr);
}

// Reading an object: its "keypoint" children in time order (degrees become radians, malformed
// values take defaults, origins match in any case), then its speed texts, where a text that does
// not fit the key points falls back to linear motion.
TEST(KeyPoints, ReadsObjectSection) {
  const std::string text =
      "[slide1]\n"
      "object pic: Picture\n"
      "  PanSpeed=3;0;1000;2000;1;0;2;0.25;0.75;\n"
      "  ZoomSpeed=3;0;x;\n"
      "  RotateSpeed=2;0;2000;1;0;1;0.5;0.5;\n"
      "  object k1: KeyPoint\n"
      "    Opacity=0\n"
      "    Angle=90\n"
      "    AngleY=-45\n"
      "  end\n"
      "  object k2: keypoint\n"
      "    Time=-1000\n"
      "    Origin=nextEffectBegin\n"
      "    Position=10,20\n"
      "    CenterPos=1,2,3\n"
      "    Opacity=abc\n"
      "    ScaleX=50\n"
      "  end\n"
      "  object t: Text\n"
      "    Time=1\n"
      "  end\n"
      "  object k3: KEYPOINT\n"
      "    Time=2000.9\n"
      "    Origin=later\n"
      "  end\n"
      "end\n";
  TMemoryStream stream;
  stream.WriteExact(text.data(), text.size());
  stream.SetPosition(0);
  TIniStorage document;
  ASSERT_TRUE(document.LoadFromStream(stream));
  const TIniObject* object = document.FindSection(u"slide1")->FirstObject();
  ASSERT_NE(object, nullptr);

  TFixedOwner owner;
  TKeyPoints list(owner);
  AddPoints(list, {{123, {}}});
  list.ReadFromSection(*object);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Point(0).Time(), 0);
  EXPECT_EQ(list.Point(0).Values().opacity, 0);
  EXPECT_FLOAT_EQ(list.Point(0).Values().angle, std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(list.Point(0).Values().angleY, -std::numbers::pi_v<float> / 4);
  EXPECT_EQ(list.Point(1).Time(), 2000.9);
  EXPECT_EQ(list.Point(1).Origin(), TKeyOrigin::SlideBegin);
  EXPECT_EQ(list.Point(2).Time(), 4000);
  EXPECT_EQ(list.Point(2).Values().opacity, 100);
  EXPECT_EQ(list.Point(2).Values().positionX, 10);
  EXPECT_EQ(list.Point(2).Values().positionY, 20);
  EXPECT_EQ(list.Point(2).Values().centreX, 0);
  EXPECT_EQ(list.Point(2).Values().scaleX, 50);

  EXPECT_EQ(list.GetSpeed(TSpeedKind::Pan).SaveSpeed(), u"3;0;1000;2000;1;0;2;0.25;0.75;0;1;");
  EXPECT_EQ(list.GetSpeed(TSpeedKind::Zoom).SaveSpeed(), u"3;0;2000;4000;1;0;2;0;1;0;1;");
  EXPECT_EQ(list.GetSpeed(TSpeedKind::Rotation).SaveSpeed(), u"3;0;2000;4000;1;0;2;0;1;0;1;");
}

// The profile reaches its end value exactly and degenerates to a step for an empty span.
TEST(Smoother, ProfileEnds) {
  TSmoother s;
  s.SetupProfile(10, 2, 100, 0, 100);
  EXPECT_EQ(s.EvaluateProfile(-1), 2);
  EXPECT_DOUBLE_EQ(s.EvaluateProfile(100), 6);
  EXPECT_NEAR(s.EvaluateProfile(199.999), 10, 1e-6);
  EXPECT_EQ(s.EvaluateProfile(200), 10);
  s.SetupProfile(10, 2, 0, 0, 0);
  EXPECT_EQ(s.EvaluateProfile(0), 2);
  EXPECT_EQ(s.EvaluateProfile(0.5), 10);
}

}  // namespace
}  // namespace orv
