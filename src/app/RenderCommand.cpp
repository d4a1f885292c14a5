/*
 * Draws requested show times into PNG files without a display. RunRenderCommand first checks the
 * times and the size, then opens the show and builds a slide producer, a slide cache, a root item
 * and a software drawer over an in-memory presenter. For each time it sets the one timing object,
 * fills the cache, composes and draws the root, and queues the frame on a background PNG writer.
 * Every failure ends as exit code 1 with a line on `err`.
 */
#include "app/RenderCommand.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

#include "app/CommandShow.h"
#include "app/CommandsStorage.h"
#include "app/ProcessValues.h"
#include "composition/DrawContainer.h"
#include "composition/RootItem.h"
#include "composition/SlideCache.h"
#include "composition/SlideProducer.h"
#include "config/IniStorage.h"
#include "foundation/Utf8.h"
#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "graphics/PngWriter.h"
#include "model/OrvSlide.h"
#include "model/OrvSource.h"
#include "model/PictureObjectKinds.h"
#include "package/ShowLocator.h"
#include "render/GdiEngine/AffinnDrawer.h"
#include "render/GdiEngine/Presenter.h"

namespace orv {

namespace {

// Accepts only an optional minus sign and decimal digits that fill the whole text: "12" gives 12,
// while "", " 12", "+12", "12ms" and values beyond int64_t give nullopt. Negative values pass, so
// callers check the sign.
std::optional<int64_t> WholeNumber(std::string_view text) {
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    return {};
  return value;
}

// The show's design size when positive, else 1280 x 720; capped per side.
TSize DefaultSize(TOrvSource& source) {
  TSize size{1280, 720};
  // Both design sides must be positive to replace the fallback, so a width of 1920 with no height
  // keeps 1280 x 720. The cap applies either way: 20000 x 720 becomes 16384 x 720.
  if (TIniSection* main = source.Document().FindSection(u"main")) {
    const int32_t w = main->ReadInt(u"opt_scr_width", 0), h = main->ReadInt(u"opt_scr_height", 0);
    if (w > 0 && h > 0) size = {w, h};
  }
  return {std::min(size.Width, kMaxRenderSide), std::min(size.Height, kMaxRenderSide)};
}

}  // namespace

TRenderRequest RenderRequestOf(const TCommandsStorage& storage) {
  TRenderRequest request;
  storage.GetSwitchValue("filename", 0, request.fileName);
  storage.GetSwitchValue("exename", 0, request.exeName);
  storage.GetSwitchValue("render", 0, request.outputDir);
  storage.GetSwitchValue("at", 0, request.timesText);
  storage.GetSwitchValue("size", 0, request.sizeText);
  std::string seed;
  // A negative, non-numeric or out-of-range seed leaves request.seed empty.
  if (storage.GetSwitchValue("seed", 0, seed)) {
    if (auto value = WholeNumber(seed); value && *value >= 0) request.seed = uint64_t(*value);
  }
  request.programPath = ProgramPath();
  return request;
}

std::optional<std::vector<int64_t>> ParseRenderTimes(const std::string& text) {
  std::vector<int64_t> times;
  size_t start = 0;
  // Splits on every comma: "0,500,250" gives {0, 500, 250} in that order. An empty text, an empty
  // item (",5", "5,,6", "5,") or a negative item rejects the whole list.
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view item = std::string_view(text).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto value = WholeNumber(item);
    // Whole milliseconds up to about 24 days: enough for any show, and exact as doubles.
    if (!value || *value < 0 || *value > 0x7FFFFFFF) return {};
    times.push_back(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return times;
}

std::optional<TSize> ParseRenderSize(const std::string& text) {
  // The first x or X splits the sides: "1920x1080" gives 1920 x 1080 and "20000X10" gives 16384 x
  // 10, while "x720", "1920x" and "0x720" give nullopt.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return {};
  const auto w = WholeNumber(std::string_view(text).substr(0, x));
  const auto h = WholeNumber(std::string_view(text).substr(x + 1));
  if (!w || !h || *w <= 0 || *h <= 0) return {};
  return TSize{int32_t(std::min<int64_t>(*w, kMaxRenderSide)),
               int32_t(std::min<int64_t>(*h, kMaxRenderSide))};
}

int RunRenderCommand(const TRenderRequest& request, std::ostream& err,
                     const TRenderFrameSink& frameSeen) {
  // The seed is set before the show is opened, so random choices made while loading and producing
  // follow it.
  if (request.seed) SetProcessRandomSeed(*request.seed);
  const auto times = ParseRenderTimes(request.timesText);
  if (!times) {
    err << "-at needs show times in whole milliseconds >= 0, separated by commas: \""
        << request.timesText << "\"\n";
    return 1;
  }
  std::optional<TSize> size;
  if (!request.sizeText.empty()) {
    size = ParseRenderSize(request.sizeText);
    if (!size) {
      err << "-size needs WIDTHxHEIGHT with both sides positive: \"" << request.sizeText << "\"\n";
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(request.outputDir, error);
  // The error from create_directories is not read; this is_directory test decides instead, and it
  // also rejects an empty folder name.
  if (request.outputDir.empty() || !std::filesystem::is_directory(request.outputDir)) {
    err << "Cannot write to the folder \"" << request.outputDir << "\"\n";
    return 1;
  }
  try {
    std::unique_ptr<TOrvShowLocator> locator =
        OpenCommandShow(request.fileName, request.exeName, request.programPath, err);
    if (!locator) return 1;
    InitGraphics();
    RegisterPictureObjectKinds();
    TOrvSource source(&locator->Accessor(), false, locator->Project(), request.programPath);
    if (source.SlideCount() == 0) throw EOrvSourceError(TOrvSource::kNoSlidesMessage);
    const TSize output = size ? *size : DefaultSize(source);

    TSlideProducer producer(&source, false);
    producer.SetOutput(output, TSlideFit::Fit);
    // The timing starts at 0; the loop sets it to each requested time before the cache and the
    // root read it.
    TRef<TTiming> timing = MakeRef<TTiming>(0);
    producer.SetCurrentTiming(timing);

    TMemoryPresenter presenter(output.Width, output.Height);
    TAffinnDrawer drawer;
    // Every draw stage is allowed, and drawing goes to the memory presenter rather than a window
    // target.
    drawer.SetStageCallback([](TDeviceDrawer&, TDrawItem*, TDrawStage) { return true; });
    drawer.SetPresenter(&presenter);
    drawer.AttachTarget(nullptr, TRect{0, 0, output.Width, output.Height}, false);
    const TRect slideRect = producer.GetSlideRect();
    if (!slideRect.IsEmpty()) drawer.SetViewport(slideRect);
    const TSize slideSize = producer.GetSlideSize();
    drawer.SetSlideSize(slideSize.Width, slideSize.Height);

    // Each container the cache creates has its slide preloaded with this drawer before it can be
    // composed.
    TSlideCache cache(&producer, 3, false);
    cache.SetOnNewContainer([&drawer](TSlideCache&, TDrawContainer& container) {
      if (TOrvSlide* slide = container.Slide()) slide->Preload(drawer);
    });
    const TDrawColor background = 0;
    TRootItem root(true, background);
    TPngFrameWriter pngWriter;
    // Times are drawn in the given order, which may go backwards; a repeated time writes the same
    // file again.
    for (const int64_t t : *times) {
      timing->SetNow(double(t));
      // Update is called until it returns false, so the cache has caught up with this time before
      // composing.
      while (cache.Update(double(t))) {
      }
      std::vector<TDrawContainer*> list;
      for (int i = 0; i < cache.Count(); ++i) list.push_back(cache.Container(i));
      root.Compose(list.data(), static_cast<int>(list.size()), nullptr);
      presenter.RequestFullFrame();
      drawer.DrawItem(root);
      if (frameSeen) {
        // The top byte of each pixel is masked off, so the sink sees 0x00RRGGBB.
        std::vector<uint32_t> pixels(size_t(output.Width) * size_t(output.Height));
        for (int32_t y = 0; y < output.Height; ++y)
          for (int32_t x = 0; x < output.Width; ++x)
            pixels[size_t(y) * size_t(output.Width) + size_t(x)] =
                presenter.Pixel(x, y) & 0xFFFFFFu;
        frameSeen(t, output, pixels);
      }
      const std::string path =
          (std::filesystem::path(request.outputDir) / ("frame-" + std::to_string(t) + ".png"))
              .string();
      // Encoded on the writer's thread while the next frame is drawn.
      pngWriter.Write(path, output.Width, output.Height, presenter.Frame());
    }
    pngWriter.Finish();
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

}  // namespace orv
