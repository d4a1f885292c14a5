/*
 * Draws frames in software: pictures, boxes and solid fills become transformed TAffinn items added
 * to one of three layers (two slide layers and an overlay), each layer rendering into its own
 * TGdiEffSurface. A frame runs BeginFrame, which stamps a new frame number, then the items, then
 * EndFrame, which picks the surface to show and draws the overlay over a copy of it, then Present,
 * which copies the wanted cells to the presenter. During a transition the outgoing and incoming
 * slides go to alternating layers that feed the effect generator, and the work surface holds the
 * result. Items live across frames in caches attached to images or box parameters; their wrappers
 * hand them back through a shared link to the retired list, which Present empties. m_targetLock
 * guards the target, dirty rectangle and caches, and m_retiredLock guards the retired list.
 */
#include "render/GdiEngine/AffinnDrawer.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "graphics/BitmapStore.h"
#include "graphics/DirectBitmap.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "render/DrawItem.h"
#include "render/GdiEngine/Presenter.h"
#include "render/OrvFilter.h"

namespace orv {

namespace {

// Drops Z and scales X and Y; used with 2^level for pictures and with 1/w or 1/h for boxes.
TPointF Scaled(const TVector3F& v, double s) {
  return TPointF{float(v.X * s), float(v.Y * s)};
}

// Percent 0..100 to a truncated byte: 50 gives 127.5, truncated to 127; NaN or a negative value
// fails value > 0 and gives 0, and anything past 100 gives 255.
int32_t OpacityByte(float percent) {
  const double value = std::trunc(double(percent) * 255.0 / 100.0);
  if (!(value > 0)) return 0;
  return value >= 255 ? 255 : int32_t(value);
}

// Brightness bounds of the software roll.
constexpr double kRollBrightnessMax = 255.0;
// Both bounds go only to the effect generator when it is built.
constexpr double kRollBrightnessMin = 100.0;

// Progress steps (in 1/256) that switch the cross-fade between following its inputs' changes
// and redrawing whole: a set flag clears above the first, a clear one sets below the second.
constexpr double kIncrementalOff = 14;
// The gap between the two bounds keeps the flag as it was: a step of 18 leaves it set when set and
// clear when clear.
constexpr double kIncrementalOn = 22;

// Restores a value when the scope ends, also by an exception.
template <class T>
class TRestore {
 public:
  // Saves the current value before assigning the new one; copying is deleted so the saved value is
  // restored exactly once.
  TRestore(T& target, T value) : m_target(target), m_saved(target) { m_target = value; }
  ~TRestore() { m_target = m_saved; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& m_target;
  T m_saved;
};

}  // namespace

TAffinnWrapper::TAffinnWrapper(std::shared_ptr<TAffinnLink> link, TRef<TAffinn> item)
    : m_link(std::move(link)), m_item(std::move(item)) {}

// The link lock is held while the drawer pointer is read, so the drawer's destructor cannot clear
// it mid-call; with the drawer gone the item is released here together with the wrapper.
TAffinnWrapper::~TAffinnWrapper() {
  if (!m_link || !m_item) return;
  std::lock_guard lock(m_link->Lock);
  if (m_link->Drawer != nullptr) m_link->Drawer->Retire(std::move(m_item));
}

// The link is shared with wrappers and caches, which reach this drawer only through its back
// pointer.
TAffinnDrawer::TAffinnDrawer() : m_link(std::make_shared<TAffinnLink>()) {
  m_link->Drawer = this;
}

// The back pointer is cleared first, under the link lock, so wrappers that outlive the drawer stop
// retiring items into it.
TAffinnDrawer::~TAffinnDrawer() {
  {
    std::lock_guard lock(m_link->Lock);
    m_link->Drawer = nullptr;
  }
  std::lock_guard lock(m_retiredLock);
  m_retired.clear();
}

void TAffinnDrawer::SetPresenter(TSurfacePresenter* presenter) {
  m_presenter = presenter;
  // A stale window makes the next Present copy the whole surface.
  m_windowStale = true;
}

void TAffinnDrawer::SetEffectCreator(TGdiEffectCreator creator) {
  m_effectCreator = std::move(creator);
  // RebuildSurfaces passes the creator on again when it builds a new generator.
  if (m_generator) m_generator->SetCreator(m_effectCreator);
}

void TAffinnDrawer::SetBackgroundColor(TDrawColor color) {
  // Only the RGB bits are kept; an unchanged colour returns before the window is marked stale.
  color &= 0x00FFFFFFu;
  if (color == m_background) return;
  m_background = color;
  std::lock_guard lock(m_targetLock);
  // Stale forces a full Present, which also sets the dirty rectangle to the whole target, so the
  // bands outside the viewport get the new colour.
  m_windowStale = true;
}

// May be called from any thread by a wrapper's destructor; the item is kept until the next
// Present.
void TAffinnDrawer::Retire(TRef<TAffinn> item) {
  std::lock_guard lock(m_retiredLock);
  m_retired.push_back(std::move(item));
}

size_t TAffinnDrawer::RetiredCount() {
  std::lock_guard lock(m_retiredLock);
  return m_retired.size();
}

// Drops the effect and every surface, then builds the three layers, the work surface and the
// generator at the viewport's size and resets all transition state; the callers hold m_targetLock.
void TAffinnDrawer::RebuildSurfaces() {
  m_effect.reset();
  m_generator.reset();
  m_currentSurface = nullptr;
  m_lastPresented = nullptr;
  m_lastMergedSlide = nullptr;
  const TRect viewport = GetViewport();
  // An empty viewport still gives 1 x 1 surfaces.
  m_effectArea = TSize{int32_t(std::max<int64_t>(viewport.Width(), 1)),
                       int32_t(std::max<int64_t>(viewport.Height(), 1))};
  for (auto& layer : m_layers)
    layer = std::make_unique<TAffinnType>(m_effectArea.Width, m_effectArea.Height);
  // The overlay layer keeps its base, because its render callback fills it with the slide's
  // pixels.
  m_layers[2]->SetClearsBase(false);
  for (auto& solids : m_solids) solids.clear();
  m_solidsUsed = {};
  m_workSurface = std::make_unique<TGdiEffSurface>(m_effectArea.Width, m_effectArea.Height);
  m_generator = std::make_unique<TEffectGenerator>(*m_workSurface, m_layers[1]->Surface(),
                                                   m_layers[0]->Surface(), kRollBrightnessMax,
                                                   kRollBrightnessMin);
  m_generator->SetCreator(m_effectCreator);
  m_currentLayer = m_layers[0].get();
  SetOffset(0, 0);
  m_transitionCounter = 0;
  m_transitionFrames = 0;
  m_outgoing = nullptr;
  m_incoming = nullptr;
  m_windowStale = true;
  Invalidate(TargetRect());
  // A slide size set earlier replaces the viewport-sized effect area used for later effects.
  if (m_slideSizeSet) SetSlideSize(m_slideSize.Width, m_slideSize.Height);
}

// An empty rectangle only clears readiness and keeps the surfaces; a rebuild happens only when the
// window or rectangle changed or no layers were built yet.
void TAffinnDrawer::AttachTarget(TPlatformWindow* window, const TRect& rect, bool) {
  std::lock_guard lock(m_targetLock);
  if (rect.IsEmpty()) {
    ClearTargetReady();
    return;
  }
  const bool differs = window != m_window || !(rect == TargetRect()) || !m_layers[0];
  m_window = window;
  SetTarget(rect);
  if (differs) RebuildSurfaces();
}

void TAffinnDrawer::DetachTarget() {
  std::lock_guard lock(m_targetLock);
  ClearTargetReady();
}

void TAffinnDrawer::SetViewport(const TRect& rect) {
  std::lock_guard lock(m_targetLock);
  const TRect old = ViewportRect();
  // An equal viewport, or an empty one replacing an empty one, changes nothing.
  if (rect == old || (rect.IsEmpty() && old.IsEmpty())) return;
  TDeviceDrawer::SetViewport(rect);
  // Without an attached target the new viewport waits for the next AttachTarget to build surfaces.
  if (!TargetRect().IsEmpty()) RebuildSurfaces();
}

void TAffinnDrawer::SetSlideSize(int32_t width, int32_t height) {
  // Rebuilds nothing; only later effects use the new area.
  m_slideSize = TSize{width, height};
  m_slideSizeSet = true;
  m_effectArea = m_slideSize;
}

void TAffinnDrawer::Invalidate(const TRect& rect) {
  std::lock_guard lock(m_targetLock);
  const TRect target = TargetRect();
  // The dirty rectangle grows to the bounding box of the old one and rect, clipped to the target;
  // Present uses it for the background bands.
  TRect dirty = m_dirty;
  if (dirty.IsEmpty()) {
    dirty = rect;
  } else if (!rect.IsEmpty()) {
    dirty = TRect{std::min(dirty.Left, rect.Left), std::min(dirty.Top, rect.Top),
                  std::max(dirty.Right, rect.Right), std::max(dirty.Bottom, rect.Bottom)};
  }
  dirty = dirty.Intersect(target);
  m_dirty = dirty.IsEmpty() ? TRect{} : dirty;
  const TRect viewport = GetViewport();
  // The part inside the viewport is shifted to surface coordinates, so cells marked present get
  // copied by PresentSurface: viewport left/top (100, 50) and rect {120, 60, 130, 70} give {20,
  // 10, 30, 20}.
  const TRect inside = rect.Intersect(viewport);
  if (inside.IsEmpty()) return;
  const TRect local{inside.Left - viewport.Left, inside.Top - viewport.Top,
                    inside.Right - viewport.Left, inside.Bottom - viewport.Top};
  for (auto& layer : m_layers)
    if (layer) layer->Surface().MarkPresent(local);
  if (m_workSurface) m_workSurface->MarkPresent(local);
}

void TAffinnDrawer::ReleaseImage(TImage* image) {
  if (image == nullptr) return;
  std::lock_guard lock(m_targetLock);
  // Find returns one cache per call, so the loop removes every cache this image holds.
  while (auto* cache = image->Attachments().Find<TAffinnImageCache>()) {
    // Dropping the cache retires its items (or frees them when their drawer is gone).
    image->Attachments().Remove(cache);
  }
}

void TAffinnDrawer::ReleaseBoxCache(TBoxDrawParams& params) {
  std::lock_guard lock(m_targetLock);
  // Dropping the reference lets the box cache release its item.
  params.SoftwareCache = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frames.

bool TAffinnDrawer::BeginFrame() {
  // Items are stamped with this number so a picture drawn twice in one frame gets a second item
  // instead of reusing the first.
  ++m_frameCounter;
  return TDeviceDrawer::BeginFrame();
}

void TAffinnDrawer::DrawRoot(const TFrameRoot& root) {
  // The last child is the overlay, drawn by EndFrame; i + 1 < size keeps it out of the loop below.
  const std::span<TDrawItem* const> children = root.RootChildren();
  TFilterParams* params = root.RootTransition();
  std::lock_guard lock(DrawLock());
  TRestore<bool> inFrame(m_inFrame, true);
  BeginFrame();
  if (params != nullptr && children.size() >= 2) {
    DrawTransition(children[0], children[1], root.RootNoEffect(), params);
  } else {
    for (size_t i = 0; i + 1 < children.size(); ++i)
      if (children[i] != nullptr) DrawItem(*children[i]);
  }
  // Set after drawing but before Present, so this frame's bands already use it.
  SetBackgroundColor(root.RootBackground());
  EndFrame(children.empty() ? nullptr : children.back());
  Present();
}

void TAffinnDrawer::DrawItem(TDrawItem& item) {
  if (const TFrameRoot* root = item.AsFrameRoot()) {
    DrawRoot(*root);
    return;
  }
  // Calls inside a frame or nested in an item's Draw draw into the current layer without a frame
  // of their own.
  if (m_inFrame || NestingDepth() > 0) {
    DrawItemInFrame(item);
    return;
  }
  // An outermost call outside a root frame draws a whole frame of its own.
  std::lock_guard lock(DrawLock());
  TRestore<bool> inFrame(m_inFrame, true);
  BeginFrame();
  DrawItemInFrame(item);
  // A frame of its own has no overlay item.
  EndFrame(nullptr);
  Present();
}

void TAffinnDrawer::DrawItemInFrame(TDrawItem& item) {
  // Only a top-level item outside a transition chooses its layer; nested draws and the overlay
  // keep the current one.
  if (!m_inTransition && NestingDepth() == 0) {
    m_lastTopLevel = &item;
    // After a transition the incoming slide goes on in the layer that already holds its items.
    if (&item == m_outgoing && m_layers[0])
      m_currentLayer = OutgoingLayer();
    else if (&item == m_incoming && m_layers[0])
      m_currentLayer = OtherLayer(OutgoingLayer());
  }
  {
    // The raised nesting depth keeps nested DrawItem calls from choosing a layer again, and is
    // restored on exception too.
    TRestore<int32_t> depth(NestingCounter(), NestingDepth() + 1);
    CallStage(&item, TDrawStage::ItemBegins);
    item.Draw(*this);
    CallStage(&item, TDrawStage::ItemDrawn);
  }
  // Inside a transition EndFrame does not render, so each top-level item's layer renders right
  // after it is drawn.
  if (NestingDepth() == 0 && m_inTransition && m_currentLayer != nullptr) m_currentLayer->Render();
}

void TAffinnDrawer::EndFrame(TDrawItem* lastItem) {
  // Without a layer there is nothing to show and Present copies nothing.
  if (m_currentLayer == nullptr) {
    m_currentSurface = nullptr;
    return;
  }
  if (lastItem == nullptr) TDeviceDrawer::EndFrame(nullptr);
  m_currentSurface = &m_currentLayer->Surface();
  if (!m_inTransition) {
    m_currentLayer->Render();
  } else if (m_effect && !m_preview) {
    m_currentSurface = m_workSurface.get();
  }
  if (lastItem == nullptr) {
    m_lastMergedSlide = nullptr;
    return;
  }

  // The overlay: its items are drawn over a copy of the slide surface in the overlay layer.
  TGdiEffSurface* slideSurface = m_currentSurface;
  TAffinnType& overlay = *m_layers[2];
  const bool slideInTransition = m_inTransition;
  overlay.SetRenderCallback([this, slideSurface, slideInTransition] {
    TGdiEffSurface& over = m_layers[2]->Surface();
    // A different slide surface than last merged, or a pending full refresh outside a running
    // effect, makes every slide cell redraw.
    if (slideSurface != m_lastMergedSlide ||
        (m_pendingFullRefresh && (!slideInTransition || m_preview))) {
      // Another slide surface than last frame, or a full refresh: the whole copy is stale.
      slideSurface->MarkAllRedraw();
      m_lastMergedSlide = slideSurface;
    }
    for (int32_t b = 0; b < over.Bands(); ++b) {
      for (int32_t c = 0; c < over.Columns(); ++c) {
        // Redraw flags are merged both ways: a cell changed on the slide is copied and its overlay
        // items redrawn, and a cell changed by overlay items gets fresh slide pixels beneath it.
        const bool redraw = slideSurface->Cell(c, b).Redraw || over.Cell(c, b).Redraw;
        slideSurface->Cell(c, b).Redraw = redraw;
        over.Cell(c, b).Redraw = redraw;
      }
    }
    slideSurface->CopyRedrawPixelsTo(over);
  });
  {
    // Drawing the overlay as in a transition makes DrawItemInFrame render the overlay layer right
    // after the item while the callback is set, and keeps it from choosing a slide layer.
    TRestore<bool> transition(m_inTransition, true);
    TRestore<TAffinnType*> layer(m_currentLayer, &overlay);
    DrawItemInFrame(*lastItem);
  }
  // Clearing the callback drops its captured slide pointer before the next frame.
  overlay.SetRenderCallback(nullptr);
  // An overlay that was not rendered missed the slide's changes: the next merge copies it all.
  if (!overlay.Changed() && !overlay.Visible()) m_lastMergedSlide = nullptr;
  // The overlay surface is shown only when it changed or has something visible; otherwise the
  // slide surface stays current.
  if (overlay.Changed() || overlay.Visible()) m_currentSurface = &overlay.Surface();
}

TAffinnType* TAffinnDrawer::OutgoingLayer() const {
  // An odd counter picks layer 0 and an even one layer 1; each new pair increments it, so the
  // outgoing layer alternates.
  return (m_transitionCounter & 1) != 0 ? m_layers[0].get() : m_layers[1].get();
}

TAffinnType* TAffinnDrawer::OtherLayer(TAffinnType* layer) const {
  return layer == m_layers[0].get() ? m_layers[1].get() : m_layers[0].get();
}

TAffinnType* TAffinnDrawer::LayerOf(const TGdiEffSurface& surface) const {
  // Only the two slide layers are searched; the overlay's surface gives nullptr.
  for (size_t i = 0; i < 2; ++i)
    if (m_layers[i] && &m_layers[i]->Surface() == &surface) return m_layers[i].get();
  return nullptr;
}

void TAffinnDrawer::DrawTransition(TDrawItem* outgoing, TDrawItem* incoming, bool noEffect,
                                   TFilterParams* params) {
  auto* filter = dynamic_cast<TOrvFilter*>(params);
  if (filter == nullptr || outgoing == nullptr || incoming == nullptr || !m_layers[0]) {
    // Without transition parameters, or without a slide on one side (one that failed to load),
    // the outgoing slide is drawn alone; a missing one draws nothing.
    TDrawItem* alone = outgoing != nullptr ? outgoing : (filter == nullptr ? nullptr : incoming);
    if (alone != nullptr) DrawItem(*alone);
    return;
  }
  // Kept inside the effect's bounds: an elapsed time past the duration shows the last step.
  const double progress =
      filter->DurationMs > 0 ? std::clamp(filter->ElapsedMs / filter->DurationMs, 0.0, 1.0) : 0.0;
  // A negated class marks the preview mode; its absolute value selects the effect.
  const int64_t effectClass = noEffect ? -int64_t(filter->EffectClass) : filter->EffectClass;
  GlobalLog().WriteInt("effnum=", filter->EffectNumber, "");
  m_inTransition = true;

  // The same pair keeps its effect and is only advanced when the progress moved.
  const bool running = outgoing == m_outgoing && incoming == m_incoming;
  // A new pair always advances; a running one only when the progress differs from the last
  // advanced value.
  const bool advance = !running || progress != m_lastProgress;
  if (!running) {
    const bool firstFrame = m_transitionFrames == 0;
    ++m_transitionFrames;
    // A new pair (not a slide continuing in its role, nor the first transition of a show whose
    // incoming slide was drawn alone before) takes the other layer for its outgoing slide, so
    // the slide drawn last keeps its layer; the generator's first input follows the incoming
    // slide's layer.
    const bool newPair = !(outgoing == m_outgoing || incoming == m_incoming ||
                           (incoming == m_lastTopLevel && firstFrame));
    if (newPair) {
      ++m_transitionCounter;
      m_generator->SwapInputs();
    }
    // Every new pair reloads the parameters and builds a fresh effect; the old one is released
    // before the new one is created.
    m_generator->LoadParams(filter->EffectParams ? *filter->EffectParams : TEffectParams{},
                            m_effectArea);
    const float smoothLine = filter->EffectParams ? filter->EffectParams->smoothLineWidth : 0.0f;
    m_effect.reset();
    m_effect =
        m_generator->CreateEffect(int32_t(std::min<int64_t>(std::abs(effectClass), 0x7FFFFFFF)),
                                  EffectTypeLetter(filter->EffectNumber),
                                  SmoothLineWidthPixels(smoothLine, m_effectArea.Width));
    m_outgoing = outgoing;
    m_incoming = incoming;
  }
  // Set on every call, so one pair can switch between preview and effect.
  m_preview = effectClass < 0;

  TAffinnType* out = OutgoingLayer();
  TAffinnType* in = OtherLayer(out);
  // The outgoing slide is drawn before the incoming one, each into its own layer.
  m_currentLayer = out;
  DrawItem(*outgoing);
  m_currentLayer = in;
  DrawItem(*incoming);
  if (m_preview) {
    m_currentLayer = out;
    // A preview keeps the outgoing layer current, and -1 makes the next non-preview frame count as
    // moved.
    m_lastProgress = -1;
  }
  // Without an effect, with unmoved progress or in preview, the inputs are drawn but the effect is
  // not advanced.
  if (!m_effect || !advance || m_preview) return;

  if (effectClass == 2) {
    // Small steps let the cross-fade follow only its inputs' changes; big ones redraw it whole.
    const double step = std::abs(progress - m_lastProgress) * 256;
    if (m_incrementalEffect) {
      if (step > kIncrementalOff) m_incrementalEffect = false;
    } else if (step < kIncrementalOn) {
      m_incrementalEffect = true;
    }
  }
  m_lastProgress = progress;
  TGdiEffSurface& first = m_generator->FirstInput();
  TGdiEffSurface& second = m_generator->SecondInput();
  // Incremental: each input is flagged changed only when its slide layer changed this frame;
  // otherwise the first input is flagged changed and the second keeps its flag.
  if (m_incrementalEffect) {
    for (TGdiEffSurface* input : {&first, &second}) {
      const TAffinnType* layer = LayerOf(*input);
      input->SetChanged(layer != nullptr && layer->Changed());
    }
  } else {
    first.SetChanged(true);
  }
  // Progress is mapped into the generator's range: with 0.1 and 0.9, progress 0.5 gives 0.1 + 0.5
  // * 0.8 = 0.5.
  const double g0 = m_generator->ProgressStart(), g1 = m_generator->ProgressEnd();
  m_effect->Advance(g0 + progress * (g1 - g0));
  // Lets Present copy the whole surface when a cross-fade step changed neither input.
  if (effectClass == 2) m_effect2 = true;
  // Flips once per advanced effect step.
  m_interlaceParity = !m_interlaceParity;
}

// ---------------------------------------------------------------------------------------------
// Drawing operations.

TRef<TAffinnSource> TAffinnDrawer::LevelSource(TImage& image, TAffinnImageCache& cache,
                                               int32_t level) {
  // The level list grows on demand, and each level's source is made once from the mip bitmap and
  // reused after.
  auto& levels = cache.Levels();
  if (size_t(level) >= levels.size()) levels.resize(size_t(level) + 1);
  if (!levels[size_t(level)]) {
    TBitmap& bitmap = image.GetMipLevel(level);
    levels[size_t(level)] = MakeRef<TAffinnSource>(bitmap, image.StoreRef());
  }
  return levels[size_t(level)];
}

void TAffinnDrawer::DrawImage(TImage& image, const TVector3F& position,
                              const TImageDrawParams& params, const TVector3F& yAxis,
                              const TVector3F& xAxis, TPointF anchor) {
  if (m_currentLayer == nullptr) return;
  // The level is kept in 0..30 so the 2^level scale and the level list stay bounded; level 2
  // scales by 4.
  const int32_t level = std::clamp(params.Level, 0, 30);
  TRef<TAffinn> item;
  TRef<TAffinnSource> source;
  {
    std::lock_guard lock(m_targetLock);
    auto* cache = image.Attachments().Find<TAffinnImageCache>();
    // A cache made for another drawer is dropped, retiring its items there, and a new one made for
    // this drawer.
    if (cache != nullptr && cache->Link() != m_link) {
      // A cache of another drawer (a replaced one): this drawer takes the picture over.
      image.Attachments().Remove(cache);
      cache = nullptr;
    }
    if (cache == nullptr) {
      auto created = std::make_unique<TAffinnImageCache>(m_link);
      cache = created.get();
      image.Attachments().Add(std::move(created));
    }
    source = LevelSource(image, *cache, level);
    for (const auto& wrapper : cache->Wrappers()) {
      // The first item not yet stamped this frame is reused; drawing the same picture twice in a
      // frame takes or makes a second item.
      if (wrapper->Item()->FrameNumber() != m_frameCounter) {
        item = wrapper->Item();
        break;
      }
    }
    if (!item) {
      item = MakeRef<TAffinn>();
      cache->Wrappers().push_back(std::make_unique<TAffinnWrapper>(m_link, item));
    }
  }
  item->SetFrameNumber(m_frameCounter);
  item->SetSource(source);

  const bool smoothing = params.Filtering != TFiltering::Nearest;
  const bool smoothEdges = params.SmoothEdges && smoothing;
  const double scale = std::ldexp(1.0, level);
  const TRect viewport = GetViewport();
  // Anchor (0.5, 0.5), xAxis (100, 0), yAxis (0, 50), position (300, 200) and viewport top-left
  // (100, 50) give origin (150, 125) in surface pixels.
  TPointF origin{float(double(position.X) -
                       (double(anchor.X) * xAxis.X + double(anchor.Y) * yAxis.X) - viewport.Left),
                 float(double(position.Y) -
                       (double(anchor.X) * xAxis.Y + double(anchor.Y) * yAxis.Y) - viewport.Top)};
  // Each level pixel spans 2^level level-0 pixels, so the axes grow by the same factor.
  const TPointF x = Scaled(xAxis, scale), y = Scaled(yAxis, scale);
  const int32_t width = source->Width(), height = source->Height();
  // The source rectangle is given in level-0 pixels; the level's bitmap is 2^level times smaller.
  TRect rect{0, 0, width, height};
  if (!params.SourceRect.IsEmpty()) {
    const TRect& r = params.SourceRect;
    // Level 1 maps {3, 3, 9, 9} to {1, 1, 5, 5}: edges are floored and ceiled outward, then
    // clipped to the level bitmap.
    rect = TRect{int32_t(std::floor(r.Left / scale)), int32_t(std::floor(r.Top / scale)),
                 int32_t(std::ceil(r.Right / scale)), int32_t(std::ceil(r.Bottom / scale))}
               .Intersect(TRect{0, 0, width, height});
    if (rect.IsEmpty()) rect = TRect{};
  }
  const int32_t opacity = OpacityByte(params.Opacity);
  item->SetOpacity(opacity);

  // For smooth edges the origin moves half a step along both axes, and edge strips are added
  // before the picture item.
  if (smoothEdges) {
    origin.X += (x.X + y.X) / 2;
    origin.Y += (x.Y + y.Y) / 2;
    const auto& stripSources = source->EdgeStrips();
    auto& strips = item->Strips();
    const int32_t t = rect.Top > 0 ? rect.Top + 1 : 0;
    const int32_t b = rect.Bottom < height ? rect.Bottom : rect.Bottom + 1;
    const TRect stripRects[4] = {{0, t, 1, b},
                                 {rect.Left, 0, rect.Right - 1, 1},
                                 {0, t, 2, b},
                                 {rect.Left, 0, rect.Right - 1, 2}};
    const TPointF places[4] = {
        {origin.X - x.X - y.X, origin.Y - x.Y - y.Y},
        {origin.X - 0.99f * y.X, origin.Y - 0.99f * y.Y},
        {origin.X + float(width - 1) * x.X - y.X, origin.Y + float(width - 1) * x.Y - y.Y},
        {origin.X + float(height - 1) * y.X, origin.Y + float(height - 1) * y.Y}};
    // A strip is added only for an edge where the source rectangle reaches the picture's border.
    const bool wanted[4] = {rect.Left == 0, rect.Top == 0, rect.Right == width,
                            rect.Bottom == height};
    for (int i = 0; i < 4; ++i) {
      if (!wanted[i] || rect.IsEmpty()) continue;
      if (!strips[size_t(i)]) strips[size_t(i)] = MakeRef<TAffinn>();
      TAffinn& strip = *strips[size_t(i)];
      strip.SetSource(stripSources[size_t(i)]);
      strip.SetLook(affinn::TSampling::CornerBilinear, stripRects[i], params.Tint,
                    params.TintColor);
      strip.SetOpacity(opacity);
      m_currentLayer->AddItem(strips[size_t(i)], places[i], x, y);
    }
  }

  TRef<TAffinn> drawn = item;
  // With simple blur the blur item, with the blurred source, is added instead of the picture item;
  // the picture item keeps its frame stamp.
  if (params.SimpleBlur) {
    if (!item->BlurItem()) item->BlurItem() = MakeRef<TAffinn>();
    drawn = item->BlurItem();
    drawn->SetSource(source->Blurred());
    drawn->SetOpacity(opacity);
  }
  const affinn::TSampling sampling = !smoothing ? affinn::TSampling::Nearest
                                                : (smoothEdges ? affinn::TSampling::CornerBilinear
                                                               : affinn::TSampling::CentreBilinear);
  // Corner-bilinear sampling shrinks the rectangle by one on the right and bottom: {0, 0, 64, 64}
  // becomes {0, 0, 63, 63}.
  const TRect drawnRect = smoothEdges && !rect.IsEmpty()
                              ? TRect{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1}
                              : rect;
  drawn->SetLook(sampling, drawnRect, params.Tint, params.TintColor);
  m_currentLayer->AddItem(drawn, origin, x, y);
}

void TAffinnDrawer::DrawBox(const TVector3F& position, TPointF anchor, TBoxDrawParams& params,
                            const TVector3F& yAxis, const TVector3F& xAxis) {
  if (m_currentLayer == nullptr) return;
  TRef<TAffinn> item;
  {
    std::lock_guard lock(m_targetLock);
    auto* cache = dynamic_cast<TAffinnBoxCache*>(params.SoftwareCache.Get());
    // A missing cache, or one made for another drawer, is replaced by a new cache holding a new
    // item.
    if (cache == nullptr || cache->Link() != m_link) {
      auto created = MakeRef<TAffinnBoxCache>(m_link);
      item = created->Item();
      params.SoftwareCache = std::move(created);
    } else {
      item = cache->Item();
    }
  }
  const TRect viewport = GetViewport();
  const TPointF origin{
      float(double(position.X) - (double(anchor.X) * xAxis.X + double(anchor.Y) * yAxis.X) -
            viewport.Left),
      float(double(position.Y) - (double(anchor.X) * xAxis.Y + double(anchor.Y) * yAxis.Y) -
            viewport.Top)};
  const double lengthX = std::hypot(double(xAxis.X), double(xAxis.Y));
  const double lengthY = std::hypot(double(yAxis.X), double(yAxis.Y));
  // Axis lengths are rounded up and kept in 1..1e6: a length of 120.3 gives 121.
  const int32_t w = int32_t(std::clamp(std::ceil(lengthX), 1.0, 1e6));
  const int32_t h = int32_t(std::clamp(std::ceil(lengthY), 1.0, 1e6));
  const int64_t boxWidth = std::clamp<int64_t>(int64_t(w) * params.WidthFactor, 0, 1 << 24);
  const int64_t boxHeight = std::clamp<int64_t>(int64_t(h) * params.HeightFactor, 0, 1 << 24);
  const std::optional<TPointF> direction = GradientDirection(params.FillType, params.Aspect);
  const TDrawColor first = params.FirstColor;
  // Without a gradient both colours are the first one and the direction is (0, 0), a solid box.
  const TDrawColor second = direction ? params.SecondColor : first;
  item->SetBox(int32_t(boxWidth), int32_t(boxHeight), first, second,
               direction.value_or(TPointF{0, 0}));
  item->SetOpacity(OpacityByte(params.Opacity));
  m_currentLayer->AddItem(item, origin, Scaled(xAxis, 1.0 / w), Scaled(yAxis, 1.0 / h));
}

void TAffinnDrawer::AddSolid(const TRect& rect, TDrawColor color) {
  if (m_currentLayer == nullptr || rect.IsEmpty()) return;
  // Any layer other than the two slide layers uses the overlay's pool.
  const size_t layer = m_currentLayer == m_layers[0].get()   ? 0
                       : m_currentLayer == m_layers[1].get() ? 1
                                                             : 2;
  auto& pool = m_solids[layer];
  // Solids are pooled per layer and taken from the start each frame; Present rewinds the used
  // counts.
  if (m_solidsUsed[layer] == pool.size()) pool.push_back(MakeRef<TAffinn>());
  const TRef<TAffinn>& item = pool[m_solidsUsed[layer]++];
  // Alpha is forced to 255, and the unit axes make one box pixel one surface pixel.
  const TDrawColor opaque = color | 0xFF000000u;
  item->SetBox(int32_t(rect.Width()), int32_t(rect.Height()), opaque, opaque, TPointF{0, 0});
  item->SetOpacity(255);
  m_currentLayer->AddItem(item, TPointF{float(rect.Left), float(rect.Top)}, TPointF{1, 0},
                          TPointF{0, 1});
}

void TAffinnDrawer::FillRectF(TPointF topLeft, TPointF bottomRight, TDrawColor color) {
  // Clamping to ±1e9 keeps the int32 conversion in range; truncation goes toward zero, so -0.7
  // becomes 0.
  auto trunc = [](float v) { return int32_t(std::trunc(std::clamp(double(v), -1e9, 1e9))); };
  const TRect viewport = GetViewport();
  const TRect rect =
      TRect{trunc(topLeft.X), trunc(topLeft.Y), trunc(bottomRight.X), trunc(bottomRight.Y)}
          .Intersect(viewport);
  if (rect.IsEmpty()) return;
  // The clipped rectangle is shifted from target into surface coordinates.
  AddSolid(TRect{rect.Left - viewport.Left, rect.Top - viewport.Top, rect.Right - viewport.Left,
                 rect.Bottom - viewport.Top},
           color);
}

void TAffinnDrawer::FillRect(TDrawColor color, const TRect& rect) {
  FillRectF(TPointF{float(rect.Left), float(rect.Top)},
            TPointF{float(rect.Right), float(rect.Bottom)}, color);
}

void TAffinnDrawer::Clear(TDrawColor color) {
  if (m_currentLayer == nullptr) return;
  const TGdiEffSurface& surface = m_currentLayer->Surface();
  // Covers the whole current surface with one opaque solid.
  AddSolid(TRect{0, 0, surface.Width(), surface.Height()}, color);
}

// ---------------------------------------------------------------------------------------------
// Presenting.

void TAffinnDrawer::PresentSurface(TGdiEffSurface& surface, bool full) {
  const TRect viewport = GetViewport();
  // Surface pixels land at the viewport's corner plus the truncated offset.
  const TPoint origin{viewport.Left + int32_t(std::trunc(Offset().X)),
                      viewport.Top + int32_t(std::trunc(Offset().Y))};
  const affinn::TTargetView view = surface.View();
  auto copy = [&](int32_t band, int32_t c0, int32_t c1) {
    const TRect cells = surface.CellRect(c0, band);
    // The last cell of a row may stick out past the surface width, so the copy's right edge is
    // clipped to it.
    const int32_t right = std::min(c1 * kCellSize, surface.Width());
    // Clipped to the viewport in target coordinates.
    const TRect dest = TRect{origin.X + cells.Left, origin.Y + cells.Top, origin.X + right,
                             origin.Y + cells.Bottom}
                           .Intersect(viewport);
    if (dest.IsEmpty()) return;
    m_presenter->CopyPixels(dest.Left, dest.Top,
                            view.Row(dest.Top - origin.Y) + (dest.Left - origin.X), view.Pitch,
                            int32_t(dest.Width()), int32_t(dest.Height()));
  };
  for (int32_t b = 0; b < surface.Bands(); ++b) {
    // Each run of consecutive wanted cells in a band is copied with one call.
    for (int32_t c = 0; c < surface.Columns();) {
      auto wanted = [&](int32_t col) {
        const TSurfaceCell& cell = surface.Cell(col, b);
        return full || cell.Redraw || cell.Present;
      };
      if (!wanted(c)) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end < surface.Columns() && wanted(end)) ++end;
      copy(b, c, end);
      c = end;
    }
  }
}

void TAffinnDrawer::Present() {
  if (m_currentSurface != nullptr && !CaptureMode() && m_presenter != nullptr) {
    // A pending full refresh outside a running effect invalidates the whole target, marking every
    // cell present.
    if (m_pendingFullRefresh && (!m_inTransition || m_preview)) Invalidate(TargetRect());
    const bool lost = m_presenter->BeginUpdate();
    // A full copy happens when the presenter reports lost content, the window is stale, or another
    // surface than last time is shown.
    const bool full = lost || m_windowStale || m_currentSurface != m_lastPresented;
    // A cross-fade step over unchanged inputs marks no cells: the whole surface is copied.
    const bool wholeEffect = m_effect2 && m_generator && !m_generator->FirstInput().Changed() &&
                             !m_generator->SecondInput().Changed();
    TRect dirty;
    {
      std::lock_guard lock(m_targetLock);
      if (full) m_dirty = TargetRect();
      dirty = m_dirty;
    }
    PresentSurface(*m_currentSurface, full || wholeEffect);
    // The bands of the target outside the viewport show the background colour.
    const TRect target = TargetRect();
    const TRect viewport = GetViewport();
    // The target's parts below, above, left and right of the viewport, filled only where dirty.
    const TRect bands[4] = {{target.Left, viewport.Bottom, target.Right, target.Bottom},
                            {target.Left, target.Top, target.Right, viewport.Top},
                            {target.Left, viewport.Top, viewport.Left, viewport.Bottom},
                            {viewport.Right, viewport.Top, target.Right, viewport.Bottom}};
    for (const TRect& band : bands) {
      const TRect r = band.Intersect(dirty);
      if (!r.IsEmpty()) m_presenter->FillRect(r, m_background);
    }
    m_presenter->EndUpdate();
    m_lastPresented = m_currentSurface;
    m_windowStale = false;
  } else if (CaptureMode()) {
    // The window did not get this frame's cells: the next shown frame copies everything.
    m_windowStale = true;
  }
  {
    std::lock_guard lock(m_targetLock);
    m_dirty = TRect{};
  }
  m_effect2 = false;
  // A running effect, but not a preview, asks the next frame for a full refresh.
  m_pendingFullRefresh = m_inTransition && !m_preview;
  m_inTransition = false;
  if (m_workSurface) m_workSurface->ResetCells();
  // Every layer ends its frame and the solid pools rewind for the next frame.
  for (auto& layer : m_layers)
    if (layer) layer->EndLayerFrame();
  m_solidsUsed = {};
  std::vector<TRef<TAffinn>> retired;
  {
    std::lock_guard lock(m_retiredLock);
    // The retired items move to a local vector and are released when Present returns, outside the
    // lock.
    retired.swap(m_retired);
  }
}

bool TAffinnDrawer::CopyToBitmap(TBitmap& bitmap) {
  // Outside capture mode nothing is copied and true is returned; only the two bitmap kinds below
  // are supported, any other gives false.
  if (!CaptureMode()) return true;
  auto* target = dynamic_cast<TSysBitmap*>(&bitmap);
  auto* direct = dynamic_cast<TDirectBitmap*>(&bitmap);
  if (target == nullptr && direct == nullptr) return false;
  const TRect all{0, 0, bitmap.Width(), bitmap.Height()};
  // The bitmap is first filled with the opaque background, so parts outside the frame show it.
  const uint32_t background = 0xFF000000u | m_background;
  if (target != nullptr)
    target->FillRect(all, background);
  else
    direct->FillRect(all, background);
  if (m_currentSurface == nullptr) return true;
  const TGdiEffSurface& surface = *m_currentSurface;
  // The surface's rows are wrapped as an X8R8G8B8 bitmap through their row pointers.
  TScanLines rows(size_t(surface.Height()));
  const affinn::TTargetView view = surface.View();
  for (int32_t y = 0; y < surface.Height(); ++y)
    rows[size_t(y)] = reinterpret_cast<uint8_t*>(view.Row(y));
  const TSysBitmap frame(TSize{surface.Width(), surface.Height()}, std::move(rows),
                         &GetPixelFormat("X8R8G8B8"));
  const TRect viewport = GetViewport();
  const TRect targetRect = TargetRect();
  // The frame lands at the viewport's place in the target; both copies clip to the bitmap.
  const TRect place =
      TRect::FromXYWH(viewport.Left - targetRect.Left, viewport.Top - targetRect.Top,
                      surface.Width(), surface.Height());
  if (target != nullptr)
    target->CopyRect(place, frame, TPoint{0, 0});
  else
    direct->CopyRect(place, frame, TPoint{0, 0});
  return true;
}

}  // namespace orv
