/*
 * Checks that message-box requests fall back to stderr when no box may be shown, that environment
 * variables decide whether boxes are allowed, and that requests made off the main thread are
 * queued until the main thread delivers them to the sink. ScopedEnv changes a variable for one
 * scope and restores it afterwards, so cases do not affect one another.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace orv::platform {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    // m_had tells an unset variable from one set to an empty string, so the destructor can unset
    // rather than set it to "".
    if (old != nullptr) m_old = old, m_had = true;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

// Headless runs never get a box: the text goes to stderr, with a lone CR shown as a line break.
TEST(MessageBox, SuppressedBoxGoesToStderr) {
  ScopedEnv noBox("ORV_NO_MESSAGEBOX", "1");
  // DISPLAY is set so that only ORV_NO_MESSAGEBOX can be what suppresses the box.
  ScopedEnv display("DISPLAY", ":0");
  EXPECT_FALSE(MessageBoxesAllowed());
  testing::internal::CaptureStderr();
  TMessageBoxResult result =
      ShowMessageBox({"Slideshow Error", "first.\rsecond.", TMessageIcon::Warning});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, TMessageBoxResult::Suppressed);
  // Title and text are joined by ": ", and the lone "\r" comes out as "\n".
  EXPECT_EQ(err, "Slideshow Error: first.\nsecond.\n");
}

TEST(MessageBox, NoDisplayMeansNoBox) {
  const struct {
    const char* noBox;
    const char* display;
    const char* wayland;
    const char* driver;
    bool allowed;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, false},    {nullptr, ":1", nullptr, nullptr, true},
      {nullptr, nullptr, "wayland-0", nullptr, true}, {"0", ":1", nullptr, nullptr, true},
      {"1", ":1", nullptr, nullptr, false},           {nullptr, ":1", nullptr, "dummy", false},
      {nullptr, ":1", nullptr, "offscreen", false},   {nullptr, ":1", nullptr, "x11", true},
  };
  // Per the table, boxes need DISPLAY or WAYLAND_DISPLAY; ORV_NO_MESSAGEBOX "1" disables them but
  // "0" does not; SDL_VIDEODRIVER dummy or offscreen disables them, x11 does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.noBox ? c.noBox : "-") << " " << (c.display ? c.display : "-") << " "
                 << (c.wayland ? c.wayland : "-") << " " << (c.driver ? c.driver : "-"));
    ScopedEnv a("ORV_NO_MESSAGEBOX", c.noBox), b("DISPLAY", c.display),
        d("WAYLAND_DISPLAY", c.wayland), e("SDL_VIDEODRIVER", c.driver);
    EXPECT_EQ(MessageBoxesAllowed(), c.allowed);
  }
}

// A box asked for on a worker thread is handed to the main thread and shown there, in order.
TEST(MessageBox, WorkerBoxesAreShownOnTheMainThread) {
  std::vector<std::string> shown;
  std::vector<bool> onMain;
  SetMessageBoxSink([&](const TMessageBoxRequest& r) {
    shown.push_back(r.text);
    onMain.push_back(IsMainThread());
  });
  int wakeups = 0;
  SetMessageBoxWakeup([&wakeups] { ++wakeups; });
  std::thread worker([] {
    EXPECT_EQ(ShowMessageBox({"", "one", TMessageIcon::Error}), TMessageBoxResult::Queued);
    EXPECT_EQ(ShowMessageBox({"", "two", TMessageIcon::Error}), TMessageBoxResult::Queued);
  });
  worker.join();
  EXPECT_TRUE(shown.empty());
  // One wakeup per queued request, while the sink stays uncalled until DeliverPendingMessageBoxes
  // runs.
  EXPECT_EQ(wakeups, 2);
  EXPECT_EQ(DeliverPendingMessageBoxes(), 2u);
  EXPECT_EQ(shown, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
  EXPECT_EQ(ShowMessageBox({"", "direct", TMessageIcon::Error}), TMessageBoxResult::Shown);
  EXPECT_EQ(shown.back(), "direct");
  // The callbacks capture this test's locals, so they are cleared before those go out of scope.
  SetMessageBoxWakeup({});
  SetMessageBoxSink({});
}

}  // namespace
}  // namespace orv::platform
