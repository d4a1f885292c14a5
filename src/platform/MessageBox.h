#pragma once

#include <functional>
#include <string>

namespace orv::platform {

enum class TMessageIcon { Error, Warning, Information };

struct TMessageBoxRequest {
  std::string caption;  // may be empty: the box then has no caption of its own
  std::string text;     // UTF-8; a lone CR separates lines as the box shows them
  TMessageIcon icon = TMessageIcon::Error;
};

enum class TMessageBoxResult {
  Shown,       // the box was shown and closed (main thread)
  Queued,      // handed to the main thread, which shows it at its next DeliverPendingMessageBoxes
  Suppressed,  // no box possible or wanted: the text went to stderr instead
};

// A message box with one OK button. It never blocks a headless run: when ORV_NO_MESSAGEBOX is set
// (to anything but "" or "0"), when no display is named (DISPLAY, WAYLAND_DISPLAY), when SDL's
// video driver is "dummy" or "offscreen", or when SDL cannot show the box, the caption and the
// text go to stderr (CR shown as a line break) and the result is Suppressed. Called on another
// thread than the main one with a display up, the box is queued for the main thread. Callable
// from any thread; never throws.
TMessageBoxResult ShowMessageBox(const TMessageBoxRequest& request) noexcept;

// Whether boxes may be shown at all (the same test ShowMessageBox makes).
bool MessageBoxesAllowed() noexcept;

// Marks the calling thread as the main thread (the one that may show boxes). Defaults to the
// thread that loaded the program.
void SetMainThread() noexcept;
bool IsMainThread() noexcept;

// Main thread: shows the boxes queued by other threads, in order. Returns how many were shown.
size_t DeliverPendingMessageBoxes() noexcept;
// Called (on the queuing thread) after a box was queued, so the main loop can wake and deliver.
void SetMessageBoxWakeup(std::function<void()> wakeup);

// Replaces the box itself by `sink` (called on the main thread instead of SDL), for tests of what
// would be shown. ORV_NO_MESSAGEBOX and the display test are bypassed while a sink is set; an
// empty function restores the real boxes.
void SetMessageBoxSink(std::function<void(const TMessageBoxRequest&)> sink);

// The debugger output: the text and a line break on stderr, written in one piece.
void DebugOutput(const std::string& text) noexcept;

}  // namespace orv::platform
