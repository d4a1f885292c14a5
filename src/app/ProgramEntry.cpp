#include "app/ProgramEntry.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/ProcessValues.h"
#include "app/SwitchTable.h"
#include "app/RenderCommand.h"
#include "app/TimelineCommand.h"
#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "graphics/BitmapFactory.h"
#include "graphics/ImageLoaders.h"
#include "model/OrvSource.h"
#include "platform/Display.h"

namespace orv {

std::unique_ptr<TLog> TEntryHost::CreateFileLog() {
  return std::make_unique<TFileLog>(std::string());
}

std::unique_ptr<TLog> TEntryHost::CreateMemLog() {
  return std::make_unique<TMemLog>(true, std::string());
}

int RunEntrySequence(TEntryHost& host, const TCommandsStorage& storage) {
  // 1. The display. Nothing else exists yet, so a refusal leaves no trace but its message.
  std::optional<int> bitsPerPixel = host.DisplayBitsPerPixel();
  if (!bitsPerPixel) {
    if (!WantsHeadlessRun(storage)) {
      std::string reason = host.DisplayError();
      std::fprintf(stderr, "orv: no display can be opened%s%s%s; nothing to play on\n",
                   reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
      return 1;
    }
  } else if (*bitsPerPixel < 16) {
    host.ShowMessageBox({kSlideshowErrorCaption, kLowColourText, platform::TMessageIcon::Warning});
    return 0;
  }

  // 2. The log; "filelog" wins over "log".
  if (storage.HasSwitch("filelog"))
    SetGlobalLog(host.CreateFileLog());
  else if (storage.HasSwitch("log"))
    SetGlobalLog(host.CreateMemLog());

  // 3.
  GlobalLog().WriteStartBanner();

  int exitCode = 0;
  bool applicationCreated = false;
  bool mainFormCreated = false;
  try {
    // 4, 5.
    host.CreateApplication();
    applicationCreated = true;
    host.RegisterFormControllers();
    host.InitializeApplication();

    // 6. A main window that fails to open its show closes itself; one that raises is absent.
    try {
      mainFormCreated = host.CreateMainForm();
    } catch (const std::exception& e) {
      ReportException(e);
      host.TerminateApplication();
      mainFormCreated = false;
    }

    // 7.
    host.RunMessageLoop();
    platform::DeliverPendingMessageBoxes();

    // 8.
    if (mainFormCreated && host.MainFormStartupMode())
      host.BringToForeground(ParentWindow(storage.RawParameters()));

    // 9.
    if (mainFormCreated) {
      mainFormCreated = false;
      host.DestroyMainForm();
    }
    exitCode = ProcessExitCode();
  } catch (const std::exception& e) {
    // Starting the application failed (its window cannot be made): reported, then the process
    // ends in order with a failure code.
    ReportException(e);
    if (mainFormCreated) host.DestroyMainForm();
    exitCode = 1;
  }

  // 10.
  GlobalLog().WriteStopBanner();
  platform::DeliverPendingMessageBoxes();

  // 11. The singletons go in reverse order of creation: application, then the log.
  if (applicationCreated) host.DestroyApplication();
  SetGlobalLog(nullptr);
  return exitCode;
}

namespace {

// Until the application object and the main window exist, the player's host runs the sequence
// with stand-ins: the application has no window, there is no main window, and the message loop
// ends at once because the application terminated.
class TDefaultEntryHost : public TEntryHost {
 public:
  std::optional<int> DisplayBitsPerPixel() override { return platform::DisplayBitsPerPixel(); }
  std::string DisplayError() override {
    std::string error;
    platform::StartVideo(&error);
    return error;
  }
  void ShowMessageBox(const platform::TMessageBoxRequest& request) override {
    platform::ShowMessageBox(request);
  }
  void CreateApplication() override {}
  void RegisterFormControllers() override {}
  void InitializeApplication() override {}
  bool CreateMainForm() override {
    GlobalLog().WriteLine(std::string_view("main window: not available in this build"));
    TerminateApplication();
    return false;
  }
  void TerminateApplication() override { m_terminated = true; }
  void RunMessageLoop() override {}
  bool MainFormStartupMode() override { return false; }
  void BringToForeground(int64_t) override {}
  void DestroyMainForm() override {}
  void DestroyApplication() override {}

 private:
  bool m_terminated = false;
};

// "-seed N" makes every random choice of the run reproducible (transition picks, playing
// orders). A value that is not a whole number leaves the clock seeding in place.
void ApplySeedSwitch() {
  std::string text;
  if (!GetSwitchValue("seed", 0, text)) return;
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size())
    SetProcessRandomSeed(value);
}

bool HasArgument(int argc, const char* const* argv, const char* text) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::strcmp(argv[i], text) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<TEntryHost> CreateDefaultEntryHost() {
  return std::make_unique<TDefaultEntryHost>();
}

int OrvMain(int argc, const char* const* argv, const char* version) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "orvplay";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  if (HasArgument(argc, argv, "--help")) {
    std::fputs(HelpText(name).c_str(), stdout);
    return 0;
  }
  if (HasArgument(argc, argv, "--version")) {
    std::printf("%s %s\n", name, version);
    return 0;
  }
  int exitCode = 1;
  try {
    platform::SetMainThread();
    InitProcessValues(argc, argv);
    // Imaging starts before any other thread: pixel formats, bitmap factories, and the picture
    // decoder behind the file accessor. Every show a locator opens gets its show source through
    // the factory installed next.
    InitGraphics();
    InstallPictureDecoder();
    InstallShowSourceFactory(ProgramPath());
    ApplySeedSwitch();
    // "-render" and "-timeline" are headless jobs that end without a window.
    if (HasSwitch("render")) {
      exitCode = RunRenderCommand(RenderRequestOf(CommandsStorage()), std::cerr);
    } else if (HasSwitch("timeline")) {
      exitCode = RunTimelineCommand(TimelineRequestOf(CommandsStorage()), std::cout, std::cerr);
    } else {
      std::unique_ptr<TEntryHost> host = CreateDefaultEntryHost();
      exitCode = RunEntrySequence(*host, CommandsStorage());
    }
  } catch (const std::exception& e) {
    ReportException(e);
  }
  platform::DeliverPendingMessageBoxes();
  platform::StopVideo();
  if (GraphicsInitialized()) FinalizeGraphics();
  return exitCode;
}

}  // namespace orv
