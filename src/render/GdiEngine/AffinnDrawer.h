#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "render/DeviceDrawer.h"
#include "render/GdiEngine/Affinn.h"
#include "render/GdiEngine/AffinnType.h"
#include "render/GdiEngine/EffectGenerator.h"
#include "render/GdiEngine/SoftwareEffect.h"

namespace orv {

class TAffinnDrawer;
class TFrameRoot;
class TSurfacePresenter;

// The tie between a drawer and the caches it attached to pictures and boxes: cleared when the
// drawer dies, so a cache freed later frees its item at once instead of retiring it.
struct TAffinnLink {
  std::mutex Lock;
  // Guarded by Lock.
  TAffinnDrawer* Drawer = nullptr;
};

// Holds one item for a picture or a box. Destroyed on any thread: the item then goes to the
// drawer's retired list (the engine thread may be drawing with it) while the drawer lives.
class TAffinnWrapper : public TCommonObject {
 public:
  ORV_CLASS_NAME(TAffinnWrapper)
  TAffinnWrapper(std::shared_ptr<TAffinnLink> link, TRef<TAffinn> item);
  ~TAffinnWrapper() override;
  const TRef<TAffinn>& Item() const { return m_item; }
  const std::shared_ptr<TAffinnLink>& Link() const { return m_link; }

 private:
  std::shared_ptr<TAffinnLink> m_link;
  TRef<TAffinn> m_item;
};

// What the software drawer attaches to a picture: its wrappers (one per use of the picture in a
// frame) and the picture's levels as sampling sources.
class TAffinnImageCache : public TCommonObject {
 public:
  ORV_CLASS_NAME(TAffinnImageCache)
  explicit TAffinnImageCache(std::shared_ptr<TAffinnLink> link) : m_link(std::move(link)) {}
  const std::shared_ptr<TAffinnLink>& Link() const { return m_link; }
  std::vector<std::unique_ptr<TAffinnWrapper>>& Wrappers() { return m_wrappers; }
  std::vector<TRef<TAffinnSource>>& Levels() { return m_levels; }

 private:
  std::shared_ptr<TAffinnLink> m_link;
  std::vector<std::unique_ptr<TAffinnWrapper>> m_wrappers;
  std::vector<TRef<TAffinnSource>> m_levels;
};

// What the software drawer keeps in a box's parameters.
class TAffinnBoxCache : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TAffinnBoxCache)
  explicit TAffinnBoxCache(std::shared_ptr<TAffinnLink> link)
      : m_wrapper(std::move(link), MakeRef<TAffinn>()) {}
  const TRef<TAffinn>& Item() const { return m_wrapper.Item(); }
  const std::shared_ptr<TAffinnLink>& Link() const { return m_wrapper.Link(); }

 private:
  TAffinnWrapper m_wrapper;
};

// The software drawer: pictures and boxes are mapped into layers of 8 x 8 cells, only changed
// cells are rendered, and only rendered (or invalidated) cells are handed to the presenter.
//
// Surfaces cover the viewport. Layer A and B hold the slides (during a transition one each), the
// overlay layer holds the slide surface plus the overlay's items, and the work surface receives
// a transition effect's output. Clear, FillRect and FillRectF paint solid items into the current
// layer, so what they paint inside the viewport shows in the window, in presenter frames and in
// captures alike; the bands outside the viewport show the background colour.
//
// Threads: drawing runs on the engine thread under the process-wide draw lock. AttachTarget,
// SetViewport, Invalidate, ReleaseImage and ReleaseBoxCache may come from other threads and take
// the target lock.
class TAffinnDrawer : public TDeviceDrawer {
 public:
  ORV_CLASS_NAME(TAffinnDrawer)
  TAffinnDrawer();
  ~TAffinnDrawer() override;

  // Where frames go (borrowed; null presents nowhere). A new presenter gets the whole frame.
  void SetPresenter(TSurfacePresenter* presenter);
  // Makes the effects of transitions (through the effect generator); without one, or when it
  // makes none, a transition shows its incoming slide.
  void SetEffectCreator(TGdiEffectCreator creator);
  // Colour of the bands outside the viewport (red in bits 16..23).
  void SetBackgroundColor(TDrawColor color);

  bool BeginFrame() override;
  void EndFrame(TDrawItem* lastItem) override;
  void Present() override;
  void SetViewport(const TRect& rect) override;
  TRect GetOutputRect() override { return TargetRect(); }
  int32_t GetRedirectDepth() override { return 0; }
  void SetDepthPass(int32_t) override {}
  void AttachTarget(TPlatformWindow* window, const TRect& rect, bool exclusive) override;
  void DetachTarget() override;
  void PrepareImage(TImage&, const TImageDrawParams&) override {}
  void ReleaseImage(TImage* image) override;
  void ReleaseBoxCache(TBoxDrawParams& params) override;
  void SetSlideSize(int32_t width, int32_t height) override;
  void Invalidate(const TRect& rect) override;
  void Clear(TDrawColor color) override;
  void FillRect(TDrawColor color, const TRect& rect) override;
  void ClearAll(TDrawColor color) override { Clear(color); }
  // An item that is a frame root (AsFrameRoot) is drawn as one whole frame: the transition
  // between its first two children when it has transition parameters and two children, else
  // every child but the last; the last child is the overlay; then the frame is presented.
  // Other items draw into the current layer; an outermost one outside a frame brackets a frame
  // of its own.
  void DrawItem(TDrawItem& item) override;
  void DrawTransition(TDrawItem* outgoing, TDrawItem* incoming, bool noEffect,
                      TFilterParams* params) override;
  void DrawImage(TImage& image, const TVector3F& position, const TImageDrawParams& params,
                 const TVector3F& yAxis, const TVector3F& xAxis, TPointF anchor) override;
  void DrawBox(const TVector3F& position, TPointF anchor, TBoxDrawParams& params,
               const TVector3F& yAxis, const TVector3F& xAxis) override;
  void FillRectF(TPointF topLeft, TPointF bottomRight, TDrawColor color) override;
  // Draws nothing: masked viewports are a feature of the GPU drawer.
  void DrawMasked(TDrawItem&, const std::vector<TMaskEntry>&, TImage*, TDrawColor, int32_t,
                  int32_t) override {}
  bool CopyToBitmap(TBitmap& bitmap) override;

  // Takes an item whose picture or box went away; freed at the end of the next Present.
  void Retire(TRef<TAffinn> item);

  // For tests and the effects: the layers (null before the first attachment) and the surface
  // Present copies.
  TAffinnType* LayerA() const { return m_layers[0].get(); }
  TAffinnType* LayerB() const { return m_layers[1].get(); }
  TAffinnType* OverlayLayer() const { return m_layers[2].get(); }
  TGdiEffSurface* WorkSurface() const { return m_workSurface.get(); }
  TGdiEffSurface* CurrentSurface() const { return m_currentSurface; }
  size_t RetiredCount();
  int64_t FrameCounter() const { return m_frameCounter; }
  int32_t TransitionCounter() const { return m_transitionCounter; }
  // Null before the first attachment.
  TEffectGenerator* Generator() const { return m_generator.get(); }
  TGdiEffect* Effect() const { return m_effect.get(); }
  // The cross-fade follows its inputs' changes only while the progress moves in small steps.
  bool IncrementalEffect() const { return m_incrementalEffect; }
  // Toggled by every advanced effect step; the effects that interlace rows read it.
  bool InterlaceParity() const { return m_interlaceParity; }

 private:
  void RebuildSurfaces();
  void DrawRoot(const TFrameRoot& root);
  void DrawItemInFrame(TDrawItem& item);
  // The layer whose surface this is (layer A or B), or null.
  TAffinnType* LayerOf(const TGdiEffSurface& surface) const;
  TAffinnType* OutgoingLayer() const;
  TAffinnType* OtherLayer(TAffinnType* layer) const;
  void MergeOverlay();
  // Adds a solid box of the colour covering the viewport-local rectangle to the current layer.
  void AddSolid(const TRect& rect, TDrawColor color);
  TRef<TAffinnSource> LevelSource(TImage& image, TAffinnImageCache& cache, int32_t level);
  void PresentSurface(TGdiEffSurface& surface, bool full);

  std::shared_ptr<TAffinnLink> m_link;
  TSurfacePresenter* m_presenter = nullptr;
  TGdiEffectCreator m_effectCreator;
  TPlatformWindow* m_window = nullptr;

  std::recursive_mutex m_targetLock;
  // Guarded by m_targetLock: the dirty rectangle in target coordinates.
  TRect m_dirty;

  std::mutex m_retiredLock;
  // Guarded by m_retiredLock.
  std::vector<TRef<TAffinn>> m_retired;

  std::array<std::unique_ptr<TAffinnType>, 3> m_layers;
  std::unique_ptr<TGdiEffSurface> m_workSurface;
  // Declared after the surfaces it borrows, so it goes first.
  std::unique_ptr<TEffectGenerator> m_generator;
  std::unique_ptr<TGdiEffect> m_effect;
  TGdiEffSurface* m_currentSurface = nullptr;
  TAffinnType* m_currentLayer = nullptr;
  // Solid items of Clear and FillRect per layer, reused in call order from frame to frame.
  std::array<std::vector<TRef<TAffinn>>, 3> m_solids;
  std::array<size_t, 3> m_solidsUsed = {};

  bool m_inFrame = false;
  bool m_inTransition = false;
  bool m_preview = false;
  bool m_incrementalEffect = false;
  // Set by an advanced cross-fade step until the frame is presented.
  bool m_effect2 = false;
  bool m_interlaceParity = false;
  bool m_pendingFullRefresh = false;
  bool m_windowStale = true;
  double m_lastProgress = -1;
  int64_t m_frameCounter = 0;
  int32_t m_transitionCounter = 0;
  int32_t m_transitionFrames = 0;
  TDrawItem* m_outgoing = nullptr;
  TDrawItem* m_incoming = nullptr;
  TDrawItem* m_lastTopLevel = nullptr;
  TSize m_effectArea;
  TSize m_slideSize;
  bool m_slideSizeSet = false;
  TDrawColor m_background = 0;
  const TGdiEffSurface* m_lastPresented = nullptr;
  const TGdiEffSurface* m_lastMergedSlide = nullptr;
};

}  // namespace orv
