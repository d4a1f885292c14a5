#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandsStorage.h"
#include "platform/MessageBox.h"

namespace orv {

class TLog;

// The first sentence and the second of the refusal to run on a palette display, joined by a lone
// CR as the box shows them.
inline constexpr const char* kLowColourText =
    "Currently you have 256 or 16 colors display mode.\rSet True color or High color display mode.";
inline constexpr const char* kSlideshowErrorCaption = "Slideshow Error";

// What the entry sequence creates and drives, one call per step. The production host
// (CreateDefaultEntryHost) reaches the display, the logs and, as they come, the application
// object and the main window; tests put recording stand-ins in their place. Main thread only.
class TEntryHost {
 public:
  virtual ~TEntryHost() = default;

  // Step 1: bits per pixel of the display; empty when no display can be reached.
  virtual std::optional<int> DisplayBitsPerPixel() = 0;
  // Why no display could be reached, for the message; may be empty.
  virtual std::string DisplayError() { return {}; }
  virtual void ShowMessageBox(const platform::TMessageBoxRequest& request) = 0;
  // Step 2: the logs the switches choose.
  virtual std::unique_ptr<TLog> CreateFileLog();
  virtual std::unique_ptr<TLog> CreateMemLog();
  // Step 4: the one application object, then the form-controller factory.
  virtual void CreateApplication() = 0;
  virtual void RegisterFormControllers() = 0;
  // Step 5: the application's hidden window. Raises EOSError on failure.
  virtual void InitializeApplication() = 0;
  // Step 6: the main window, which opens the show. May raise; false when there is none.
  virtual bool CreateMainForm() = 0;
  virtual void TerminateApplication() = 0;
  // Step 7: the message loop, until the application terminates and finalises.
  virtual void RunMessageLoop() = 0;
  // Step 8.
  virtual bool MainFormStartupMode() = 0;
  virtual void BringToForeground(int64_t window) = 0;
  // Step 9.
  virtual void DestroyMainForm() = 0;
  // Step 11: the application object goes after the process's last step.
  virtual void DestroyApplication() = 0;
};

// Runs the entry sequence on `host` with the process's command line and returns the exit code:
// 0 after the palette refusal, 1 when no display can be reached (and no switch asks for
// off-screen work) or when starting the application fails, otherwise the process exit code.
int RunEntrySequence(TEntryHost& host, const TCommandsStorage& storage);

// The host the player runs with.
std::unique_ptr<TEntryHost> CreateDefaultEntryHost();

// The whole program: "--help" and "--version" answer at once; otherwise the process values are
// built from the arguments and the entry sequence runs on the default host.
int OrvMain(int argc, const char* const* argv, const char* version);

}  // namespace orv
