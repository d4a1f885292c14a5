/*
 * Routes message-box requests to a test sink, an SDL box, stderr, or a queue for the main thread.
 * The main thread id, the queue, the wakeup and the sink live in one heap-allocated struct under a
 * single mutex. ShowMessageBox decides under the lock: with no sink and no usable display it
 * writes to stderr, and off the main thread it queues the request and calls the wakeup after
 * unlocking. On the main thread it shows the box at once. DeliverPendingMessageBoxes pops one
 * request at a time, so no box is ever open while the lock is held.
 */
#include "platform/MessageBox.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace orv::platform {

namespace {

struct TBoxState {
  std::mutex lock;
  // Guarded by lock.
  std::thread::id mainThread = std::this_thread::get_id();
  std::deque<TMessageBoxRequest> pending;
  std::function<void()> wakeup;
  std::function<void(const TMessageBoxRequest&)> sink;
};

TBoxState& State() {
  static TBoxState* state = new TBoxState();  // lives to the end: reports may come from exit paths
  return *state;
}

// Building the state during static initialisation sets mainThread to the loading thread;
// SetMainThread can replace it later.
[[maybe_unused]] TBoxState& g_stateAtLoad = State();

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  // So ORV_NO_MESSAGEBOX=0 or an empty value leaves boxes on, while any other value, such as "no",
  // counts as set.
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool DisplayNamed() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
    return false;
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A failed or zero-byte write ends the loop, and the rest of the text is not written.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A terminal would return to the line start at a lone CR and overwrite the first sentence.
std::string ForTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // "a\r\nb" keeps only the LF, giving "a\nb"; a lone CR in "a\rb" also becomes "a\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

void ToStderr(const TMessageBoxRequest& request) {
  std::string text = request.caption.empty() ? std::string() : request.caption + ": ";
  text += ForTerminal(request.text);
  // Each report ends in exactly one added newline unless the text already ends in one.
  if (text.empty() || text.back() != '\n') text += '\n';
  WriteAll(STDERR_FILENO, text);
}

Uint32 SdlFlags(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Warning:
      return SDL_MESSAGEBOX_WARNING;
    case TMessageIcon::Information:
      return SDL_MESSAGEBOX_INFORMATION;
    case TMessageIcon::Error:
      break;
  }
  // Error, and any value outside the enum, maps to the error icon.
  return SDL_MESSAGEBOX_ERROR;
}

// Main thread only.
TMessageBoxResult ShowNow(const TMessageBoxRequest& request,
                          const std::function<void(const TMessageBoxRequest&)>& sink) {
  // A sink takes precedence over SDL, so tests never open a real box.
  if (sink) {
    sink(request);
    return TMessageBoxResult::Shown;
  }
  if (SDL_ShowSimpleMessageBox(SdlFlags(request.icon), request.caption.c_str(),
                               request.text.c_str(), nullptr) == 0)
    return TMessageBoxResult::Shown;
  // SDL could not show the box, so the text goes to stderr instead.
  ToStderr(request);
  return TMessageBoxResult::Suppressed;
}

}  // namespace

bool MessageBoxesAllowed() noexcept {
  return !EnvSet("ORV_NO_MESSAGEBOX") && DisplayNamed();
}

TMessageBoxResult ShowMessageBox(const TMessageBoxRequest& request) noexcept {
  try {
    TBoxState& state = State();
    std::function<void(const TMessageBoxRequest&)> sink;
    std::function<void()> wakeup;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      sink = state.sink;
      // A sink skips the environment and display test entirely.
      if (!sink && !MessageBoxesAllowed()) {
        ToStderr(request);
        return TMessageBoxResult::Suppressed;
      }
      if (std::this_thread::get_id() != state.mainThread) {
        state.pending.push_back(request);
        wakeup = state.wakeup;
      }
    }
    // The wakeup runs only after the lock is released, so a wakeup that calls back into this
    // module cannot block on the non-recursive mutex.
    if (wakeup) {
      wakeup();
      return TMessageBoxResult::Queued;
    }
    // Reached off the main thread with no wakeup registered: the request is already queued and
    // waits for the main loop's next DeliverPendingMessageBoxes.
    if (!IsMainThread()) return TMessageBoxResult::Queued;
    return ShowNow(request, sink);
  } catch (...) {
    ToStderr(request);
    return TMessageBoxResult::Suppressed;
  }
}

void SetMainThread() noexcept {
  TBoxState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.mainThread = std::this_thread::get_id();
}

bool IsMainThread() noexcept {
  TBoxState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return std::this_thread::get_id() == state.mainThread;
}

size_t DeliverPendingMessageBoxes() noexcept {
  // Other threads return 0 and leave the queue untouched.
  if (!IsMainThread()) return 0;
  size_t shown = 0;
  for (;;) {
    TMessageBoxRequest request;
    std::function<void(const TMessageBoxRequest&)> sink;
    {
      TBoxState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.pending.empty()) break;
      // One request per round, with the sink read afresh. Requests queued by other threads while a
      // box is open are delivered by this same loop.
      request = std::move(state.pending.front());
      state.pending.pop_front();
      sink = state.sink;
    }
    try {
      ShowNow(request, sink);
    } catch (...) {
      ToStderr(request);
    }
    // Counts each request taken from the queue, whether it was shown or written to stderr.
    ++shown;
  }
  return shown;
}

void SetMessageBoxWakeup(std::function<void()> wakeup) {
  TBoxState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.wakeup = std::move(wakeup);
}

void SetMessageBoxSink(std::function<void(const TMessageBoxRequest&)> sink) {
  TBoxState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.sink = std::move(sink);
}

void DebugOutput(const std::string& text) noexcept {
  try {
    // The newline is appended before writing, so text and line break go out through one write
    // loop.
    WriteAll(STDERR_FILENO, text + "\n");
  } catch (...) {
  }
}

}  // namespace orv::platform
