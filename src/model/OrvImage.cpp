/*
 * Decides which animation frame a picture shows from its interval list, builds the name under
 * which a bordered or cropped picture is opened, and implements the picture object. ReadKeys and
 * the setters store parameters and raise the changed flag; a change that alters the picture moves
 * it aside. EnsurePicture, called from UpdateTransform, DrawSelf and Preload, opens the picture
 * again through the slide host and sizes the object to the whole picture or to one frame.
 * UpdateTransform then picks the picture level from the largest screen size, and DrawSelf draws
 * the frame due at the last evaluated key-point time.
 */
#include "model/OrvImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "config/IniStorage.h"
#include "config/IniValues.h"
#include "foundation/CaseFold.h"
#include "graphics/BitmapStore.h"
#include "graphics/Image.h"
#include "model/ImageWrapper.h"
#include "model/OrvSlideHost.h"
#include "render/DeviceDrawer.h"

namespace orv {

namespace {

// Choice texts whose index is cast to TFiltering; ReadKeys falls back to index 2, "Default".
constexpr std::u16string_view kFilteringTexts[] = {u"Nearest", u"Bilinear", u"Default"};
// Interval in ms used when an animated picture lists no readable interval.
constexpr std::int32_t kDefaultInterval = 100;

// The sums of intervals of frames 0..i, with the list's last value repeated past its end.
struct TIntervalSums {
  // Borrowed interval list; it must be non-empty, since Last calls back(), and must outlive this
  // object.
  const std::vector<std::int32_t>& values;
  // Frames in one cycle, min(Count, Columns * Rows); callers only use this struct when it is at
  // least 1.
  std::int64_t frames;

  std::int64_t Last() const { return values.back(); }
  // How many frames take their interval from the list itself rather than from the repeated last
  // value.
  std::int64_t Listed() const {
    return std::min<std::int64_t>(frames, std::int64_t(values.size()));
  }
  // Example: values {100, 50} give Sum(3) = 100 + 50 + 2 * 50 = 250.
  std::int64_t Sum(std::int64_t i) const {
    const std::int64_t k = std::int64_t(values.size());
    std::int64_t sum = 0;
    for (std::int64_t j = 0; j <= std::min(i, k - 1); ++j) sum += values[size_t(j)];
    if (i >= k) sum += (i - k + 1) * Last();
    return sum;
  }
  // Largest running sum over one cycle. Intervals may be negative, so this can exceed the cycle
  // total. Past the list, the sums grow with each frame when the repeated value is positive, so
  // the last frame is largest; otherwise the sums never grow past the first repeated frame.
  std::int64_t Largest() const {
    std::int64_t best = std::numeric_limits<std::int64_t>::min(), sum = 0;
    for (std::int64_t i = 0; i < Listed(); ++i) best = std::max(best, sum += values[size_t(i)]);
    if (frames > Listed()) best = std::max(best, Last() > 0 ? Sum(frames - 1) : Sum(Listed()));
    return best;
  }
  // The first frame i with target <= Sum(i), or -1.
  std::int64_t FirstReaching(double target) const {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < Listed(); ++i) {
      sum += values[size_t(i)];
      if (target <= double(sum)) return i;
    }
    // All frames are listed and none of them reached the target.
    if (frames <= Listed()) return -1;
    const std::int64_t k = Listed();
    // The repeated interval is not positive, so sums past frame k do not grow and only frame k is
    // tested.
    if (Last() <= 0) return target <= double(Sum(k)) ? k : -1;
    // Counts the repeated intervals needed to cover the rest. Example: values {100, 50}, 5 frames,
    // target 260: the listed sum is 150, steps = ceil(110 / 50) = 3, frame = 1 + 3 = 4, and Sum(4)
    // = 300 >= 260 > Sum(3) = 250.
    const double steps = std::ceil((target - double(sum)) / double(Last()));
    const double frame = double(k - 1) + std::max(1.0, steps);
    // A frame past the end of the cycle means this cycle never reaches the target.
    return frame <= double(frames - 1) ? std::int64_t(frame) : -1;
  }
};

// Fixed six decimals, then trimmed: 3.4f prints "3.400000" and becomes "3.4".
std::u16string FormatReal(double value) {
  char text[400];
  const int written = std::snprintf(text, sizeof text, "%.6f", value);
  size_t length = written > 0 ? std::min(size_t(written), sizeof text - 1) : 0;
  // Trailing zeros of the fraction go, then a trailing point.
  if (std::memchr(text, '.', length) != nullptr) {
    while (length > 0 && text[length - 1] == '0') --length;
    if (length > 0 && text[length - 1] == '.') --length;
  }
  // A tiny negative value prints as "-0.000000", trims to "-0" and is written as "0".
  const bool negativeZero = length == 2 && text[0] == '-' && text[1] == '0';
  const char* begin = negativeZero ? text + 1 : text;
  const char* end = text + length;
  // Each char is widened to one UTF-16 unit.
  return std::u16string(begin, end);
}

std::u16string FormatInt(std::int64_t value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---- Animation ----

std::int32_t AnimationFrameAt(const TImageAnimationParams& params, double elapsedMs) {
  if (params.Intervals.empty()) return 0;
  // A count larger than the grid is limited to the grid; with no frames at all, frame 0 is
  // returned.
  const std::int64_t frames =
      std::min<std::int64_t>(params.Count, std::int64_t(params.Columns) * params.Rows);
  if (frames <= 0) return 0;
  // NaN counts as 0, like a negative time.
  const double x = std::isnan(elapsedMs) ? 0 : std::max(0.0, elapsedMs);
  const TIntervalSums sums{params.Intervals, frames};
  // Length of one full cycle, in ms.
  const std::int64_t cycle = sums.Sum(frames - 1);
  const std::int64_t last = frames - 1;
  if (cycle <= 0) {
    // Later cycles only reach lower sums: the first cycle decides, else the walk never ends.
    const std::int64_t frame = sums.FirstReaching(x);
    if (frame >= 0) return std::int32_t(frame);
    // Nothing was reached: an animation with a repeat count ends on its last frame, and an endless
    // one shows frame 0.
    return params.RepeatCount > 0 ? std::int32_t(last) : 0;
  }
  // The first cycle in which some frame's running sum reaches x.
  const double cycles = std::max(0.0, std::ceil((x - double(sums.Largest())) / double(cycle)));
  // Example: values {100, 50}, 5 frames: the cycle is 300 and Largest is 300, so x = 700 gives
  // cycles = ceil(400 / 300) = 2. With RepeatCount 2 this returns frame 4.
  if (params.RepeatCount > 0 && cycles >= double(params.RepeatCount)) return std::int32_t(last);
  // Without a repeat limit, the remainder 700 - 600 = 100 falls in frame 0.
  const std::int64_t frame = sums.FirstReaching(x - cycles * double(cycle));
  // A target that this cycle never reaches shows the last frame.
  return frame >= 0 ? std::int32_t(frame) : std::int32_t(last);
}

TRect AnimationFrameRect(const TImageAnimationParams& params, std::int32_t frame,
                         std::int32_t width, std::int32_t height) {
  // Columns and rows below 1 count as 1, so the divisions are defined.
  const std::int32_t columns = std::max(1, params.Columns), rows = std::max(1, params.Rows);
  const std::int32_t c = frame % columns, r = frame / columns;
  // Integer frame sizes drop the remainder pixels. Example: 4 columns, 2 rows, a 400 x 200 picture
  // and frame 5 give column 1, row 1 and rect (100, 100, 200, 200).
  const std::int64_t fw = width / columns, fh = height / rows;
  return TRect{std::int32_t(c * fw), std::int32_t(r * fh), std::int32_t((c + 1) * fw),
               std::int32_t((r + 1) * fh)};
}

TWideString BorderedPictureName(const TBorderParams& params, std::u16string_view imageName) {
  const std::uint32_t colour = params.BorderColor;
  TWideString name = u"PictureWithBorder: ";
  name += FormatReal(params.BorderWidth);
  // Shifts 0, 8, 16 and 24 take blue, green, red and alpha in turn; the default white border
  // writes 255:255:255:255.
  for (const int shift : {0, 8, 16, 24}) {
    name += u':';
    name += FormatInt((colour >> shift) & 0xFF);
  }
  for (const float crop : params.Crop) {
    name += u':';
    name += FormatReal(crop);
  }
  name += params.BorderEnabled ? u":1:" : u":0:";
  name += imageName;
  return name;
}

// ---- TOrvImage ----

TOrvImage::TOrvImage(TOrvObject* parent, TWideString guid) : TOrvObject(parent, std::move(guid)) {}

TOrvImage::~TOrvImage() = default;

void TOrvImage::SetDefaults() {
  // Fields are assigned directly, so no changed flag is raised and a loaded picture is kept. The
  // tile adopter is armed again for the next picture.
  TOrvObject::SetDefaults();
  m_smoothEdges = true;
  m_simpleBlur = false;
  m_filtering = TFiltering::Default;
  m_mipLevels = false;
  m_border = TBorderParams{};
  m_animation = TImageAnimationParams{};
  m_tilesAdopter = true;
}

void TOrvImage::ReadKeys(const TCommonIniSection& section) {
  // Each setter raises the changed flag only when its value differs.
  SetSmoothEdges(section.ReadFlag(u"Antialiased", true));
  SetSimpleBlur(section.ReadFlag(u"SimpleBlure", false));
  SetMipLevels(section.ReadFlag(u"MipLevels", false));
  SetFiltering(TFiltering(section.ReadChoiceNoCase(u"Filtering", kFilteringTexts, 2)));
  SetImageName(section.ReadString(u"ImageName"));
  // Only an object line carries a class; a line of class "mainimage" becomes the tree's single
  // main image.
  if (auto* line = dynamic_cast<const TIniObject*>(&section)) {
    if (LowerCase(line->ObjectClass()) == u"mainimage") SetMainImage(true);
  }

  // Starts from the current params, so PictureName is kept and equality with m_border decides
  // whether the picture is discarded.
  TBorderParams border = m_border;
  border.BorderEnabled = section.ReadFlag(u"EnableBorder", false);
  border.CropEnabled = section.ReadFlag(u"EnableCrop", false);
  border.BorderWidth = float(section.ReadReal(u"BorderWidth", 3.4));
  border.BorderColor = section.ReadRGBA(u"BorderColor", 0xFFFFFFFFu);
  border.Crop = section.ReadRealQuad(u"CropRect", {0, 0, 0, 0});
  SetBorderParams(border);

  TImageAnimationParams animation;
  // Grid sizes below 1 become 1.
  animation.Columns = std::max(1, section.ReadInt(u"AnimColumns", 1));
  animation.Rows = std::max(1, section.ReadInt(u"AnimRows", 1));
  animation.RepeatCount = section.ReadInt(u"AnimRepCount", 0);
  animation.Offset = section.ReadReal(u"AnimOffset", 0);
  // A count beyond the frames the picture holds could never show; negative counts take the
  // picture's own description like 0.
  const std::int64_t count =
      std::min<std::int64_t>(std::max(0, section.ReadInt(u"AnimCount", 0)),
                             std::int64_t(animation.Columns) * animation.Rows);
  animation.Count = std::int32_t(count);
  if (count > 0) {
    // An explicit frame count keeps these params, because EnsurePicture will no longer replace
    // them with the single default frame.
    RemoveTilesAdopter();
    // Only the listed values are kept; frames past them repeat the last one.
    const std::vector<std::u16string_view> items =
        SplitIniList(section.ReadString(u"AnimInterval"));
    // The buffer holds at most min(listed items, count) values, so extra listed items are not
    // kept.
    std::vector<std::int32_t> values(std::min<size_t>(items.size(), size_t(count)));
    const int found = values.empty() ? 0 : section.ReadIntList(u"AnimInterval", values);
    // When nothing is read, one 100 ms interval is used and repeated for every frame.
    if (found <= 0) values.assign(1, kDefaultInterval);
    animation.Intervals = std::move(values);
  }
  SetAnimationParams(animation);
  TOrvObject::ReadKeys(section);
}

void TOrvImage::SetImageName(TWideString name) {
  // An equal name keeps the loaded picture.
  if (name == m_imageName) return;
  m_imageName = std::move(name);
  SetChanged(true);
  DiscardPicture();
}

void TOrvImage::SetBorderParams(const TBorderParams& params) {
  // Equal params keep the loaded picture.
  if (params == m_border) return;
  m_border = params;
  SetChanged(true);
  DiscardPicture();
}

void TOrvImage::SetAnimationParams(const TImageAnimationParams& params) {
  if (params == m_animation) return;
  // When border or crop is on, the cut state decides which name EnsurePicture opens: the bordered
  // name is used only for an uncut picture.
  const bool wasCut = m_animation.IsCut();
  m_animation = params;
  SetChanged(true);
  if (wasCut != params.IsCut() && (m_border.BorderEnabled || m_border.CropEnabled)) {
    DiscardPicture();
  } else if (m_picture) {
    // Otherwise the loaded picture stays and only the object's size follows. For a cut picture
    // that is one frame's size, rounded: 1000 px over 3 columns gives 333.
    if (params.IsCut()) {
      SetSize(std::int32_t(std::nearbyint(double(m_picture->Width()) / params.Columns)),
              std::int32_t(std::nearbyint(double(m_picture->Height()) / params.Rows)));
    } else {
      SetSize(m_picture->Width(), m_picture->Height());
    }
  }
}

void TOrvImage::SetMainImage(bool mainImage) {
  if (mainImage == m_mainImage) return;
  if (mainImage) {
    // At most one main image per slide.
    struct TWalk {
      static void Clear(TOrvObject& object) {
        if (object.Kind() == TOrvObjectKind::Image) {
          auto& image = static_cast<TOrvImage&>(object);
          if (image.m_mainImage) {
            image.m_mainImage = false;
            image.SetChanged(true);
          }
        }
        for (size_t i = 0; i < object.ChildCount(); ++i) Clear(object.Child(i));
      }
    };
    // The walk starts at the root, so images in every branch are cleared, this one included.
    TOrvObject* root = this;
    while (root->Parent() != nullptr) root = root->Parent();
    TWalk::Clear(*root);
  }
  // Setting false clears only this object.
  m_mainImage = mainImage;
  SetChanged(true);
}

void TOrvImage::SetSmoothEdges(bool smooth) {
  if (smooth != m_smoothEdges) m_smoothEdges = smooth, SetChanged(true);
}

void TOrvImage::SetSimpleBlur(bool blur) {
  if (blur != m_simpleBlur) m_simpleBlur = blur, SetChanged(true);
}

void TOrvImage::SetMipLevels(bool mipLevels) {
  if (mipLevels != m_mipLevels) m_mipLevels = mipLevels, SetChanged(true);
}

void TOrvImage::SetFiltering(TFiltering filtering) {
  if (filtering != m_filtering) m_filtering = filtering, SetChanged(true);
}

// Plain pictures ignore the look.
void TOrvImage::SetMouseLook(int) {}

void TOrvImage::DiscardPicture() {
  // The picture is kept in m_replaced, which is reachable through ReplacedPicture, until the next
  // EnsurePicture releases it.
  if (m_picture) m_replaced = std::move(m_picture);
}

void TOrvImage::SetPicture(std::unique_ptr<TImage> picture) {
  m_picture = std::move(picture);
}

void TOrvImage::AdoptTiles() {
  // Pictures carry no description of their own frames: the default single frame stays.
  m_tilesAdopter = false;
  // Assigned directly, so there is no changed flag and no resize; it runs once because the flag is
  // cleared.
  TImageAnimationParams single;
  m_animation = single;
}

void TOrvImage::EnsurePicture() {
  // While no picture is loaded, every call tries again, including after a failed open.
  if (m_picture) return;
  TOrvSlideHost* host = GetHost();
  if (host != nullptr) {
    // Border and crop apply only to an uncut picture; a cut one is opened by its plain name.
    if ((m_border.BorderEnabled || m_border.CropEnabled) && !m_animation.IsCut()) {
      // Written straight into m_border, so no changed flag is raised.
      m_border.PictureName = m_imageName;
      m_picture = host->OpenPicture(BorderedPictureName(m_border, m_imageName));
      if (m_picture) {
        // The source size comes from the image wrapped inside the bordered picture when it carries
        // one; otherwise the previous source size stays.
        if (auto* inner = m_picture->Store().Attachments().Find<TImageWrapper>()) {
          if (inner->Image() != nullptr) {
            m_sourceWidth = inner->Image()->Width();
            m_sourceHeight = inner->Image()->Height();
          }
        }
      }
    } else {
      m_picture = host->OpenPicture(m_imageName);
      if (m_picture) m_sourceWidth = m_picture->Width(), m_sourceHeight = m_picture->Height();
    }
  }
  // The moved-aside picture is released after the attempt, whether or not it succeeded, and also
  // when there is no host.
  m_replaced.reset();
  if (!m_picture) return;
  // The whole picture's size is set first; AdoptTiles may reset the animation to one frame before
  // any frame size is applied.
  SetSize(m_picture->Width(), m_picture->Height());
  if (m_tilesAdopter) AdoptTiles();
  if (m_animation.IsCut()) {
    SetSize(std::int32_t(std::nearbyint(double(m_picture->Width()) / m_animation.Columns)),
            std::int32_t(std::nearbyint(double(m_picture->Height()) / m_animation.Rows)));
  }
  // Marks that a new picture was opened; only SetPictureChanged clears it.
  m_pictureChanged = true;
}

float TOrvImage::GetDrawOpacity() const {
  return GetOpacity();
}

std::int32_t TOrvImage::FrameToShow() const {
  // Time since frame 0 began: the last evaluated key-point time less the object's origin-0 time
  // and the animation offset.
  const double elapsed = KeyPoints().LastTime() - OriginTime(0) - m_animation.Offset;
  return AnimationFrameAt(m_animation, elapsed);
}

bool TOrvImage::IsChanged() const {
  if (TOrvObject::IsChanged()) return true;
  // A cut picture also counts as changed when the frame now due differs from the one last drawn,
  // so the animation advances without any key change.
  return m_animation.IsCut() && FrameToShow() != m_drawnFrame;
}

TImageDrawParams TOrvImage::PictureParams() const {
  TImageDrawParams params;
  // Edge smoothing is turned off for cut pictures.
  params.SmoothEdges = m_smoothEdges && !m_animation.IsCut();
  params.SimpleBlur = m_simpleBlur;
  params.Opacity = GetDrawOpacity();
  params.Filtering = m_filtering;
  params.MipLevels = m_mipLevels;
  params.Level = m_pictureLevel;
  params.FrameColumns = m_animation.Columns;
  params.FrameRows = m_animation.Rows;
  return params;
}

void TOrvImage::UpdateTransform(bool recursive) {
  // The picture is loaded first, so the object has its size before the base transform runs.
  EnsurePicture();
  TOrvObject::UpdateTransform(recursive);
  // The level that still covers the largest size the object takes on the screen.
  const double largestWidth = LargestWidth(), largestHeight = LargestHeight();
  if (m_picture && largestWidth > 0 && largestHeight > 0) {
    if (m_animation.IsCut()) {
      // Frames of a cut picture are always drawn from level 0.
      m_pictureLevel = 0;
    } else {
      const TOrvSlideHost* host = GetHost();
      // Without a host the factor is 1.3333. Example: a largest width of 300 gives a target of 400
      // pixels; targets are clamped to at least 1.
      const double factor = host != nullptr ? host->LevelFactor() : double(1.3333f);
      auto target = [factor](double size) {
        const double scaled = std::nearbyint(factor * size);
        return std::int32_t(std::clamp(scaled, 1.0, double(std::numeric_limits<int32_t>::max())));
      };
      if (m_picture->Width() > 0 && m_picture->Height() > 0) {
        m_pictureLevel = ChooseMipLevel(m_picture->Width(), m_picture->Height(),
                                        target(largestWidth), target(largestHeight));
      }
    }
  }
}

void TOrvImage::DrawSelf(TDeviceDrawer& drawer) {
  EnsurePicture();
  if (Width() < 1 || Height() < 1 || !m_picture) return;
  // A main image of at most 2 by 2 pixels is not drawn.
  if (m_mainImage && Width() <= 2 && Height() < 3) return;
  // The anchor starts at the negated corner offset.
  TPointF anchor{-CornerOffset().X, -CornerOffset().Y};
  TImageDrawParams params = PictureParams();
  if (m_animation.IsCut()) {
    const std::int32_t frame = FrameToShow();
    // Recorded so that IsChanged can compare it with the frame now due.
    m_drawnFrame = frame;
    TRect rect = AnimationFrameRect(m_animation, frame, m_picture->Width(), m_picture->Height());
    // The drawer may adjust the rect for the frame's column and row.
    drawer.AdjustFrameRect(rect, frame % m_animation.Columns, frame / m_animation.Columns);
    params.SourceRect = rect;
    // The anchor is shifted by the frame's top-left corner within the picture.
    anchor.X += float(rect.Left);
    anchor.Y += float(rect.Top);
  }
  drawer.DrawImage(*m_picture, Frame().Origin, params, Frame().V, Frame().U, anchor);
}

void TOrvImage::Preload(TDeviceDrawer& drawer) {
  EnsurePicture();
  // Preparation waits until the drawer reports its target ready; the base preload runs in any
  // case.
  if (Width() >= 1 && Height() >= 1 && m_picture && drawer.TargetReady()) {
    drawer.PrepareImage(*m_picture, PictureParams());
  }
  TOrvObject::Preload(drawer);
}

void TOrvImage::Unload(TDeviceDrawer& drawer) {
  // Only the drawer's resources are released; the picture itself stays owned by this object.
  drawer.ReleaseImage(m_picture.get());
  TOrvObject::Unload(drawer);
}

}  // namespace orv
