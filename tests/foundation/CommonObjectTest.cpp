#include "foundation/CommonObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/CommonException.h"
#include "platform/MessageBox.h"

namespace orv {
namespace {

// Collects the texts the assertion channel shows during one test.
class BoxRecorder {
 public:
  BoxRecorder() {
    platform::SetMessageBoxSink(
        [this](const platform::TMessageBoxRequest& r) { texts.push_back(r.text); });
  }
  ~BoxRecorder() { platform::SetMessageBoxSink({}); }
  std::vector<std::string> texts;
};

class TCounted : public TCommonRefObject {
 public:
  explicit TCounted(std::vector<std::string>* events) : m_events(events) {}
  ~TCounted() override { m_events->push_back("destroyed"); }
  ORV_CLASS_NAME(TCounted)

 protected:
  // Runs while the object is whole: the most derived override is reached.
  void ReleaseResources() override { m_events->push_back("release " + ClassName()); }

 private:
  std::vector<std::string>* m_events;
};

// The creator's reference is adopted, copies add, moves steal, and the last release runs the
// hook on the whole object before deleting it.
TEST(CommonObject, RefCountingFreesAtLastRelease) {
  std::vector<std::string> events;
  {
    TRef<TCounted> a = MakeRef<TCounted>(&events);
    EXPECT_EQ(a->RefCount(), 1);
    TRef<TCounted> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    TRef<TCounted> c = std::move(b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_FALSE(b);
    TRef<TCommonRefObject> base = c;
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_TRUE(events.empty());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"release TCounted", "destroyed"}));
}

// Detach hands the count to the caller; Adopt takes it back without adding.
TEST(CommonObject, DetachAndAdopt) {
  std::vector<std::string> events;
  TCounted* raw = MakeRef<TCounted>(&events).Detach();
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(raw->AddRef(), 2);
  EXPECT_EQ(raw->Release(), 1);
  { TRef<TCounted> back = TRef<TCounted>::Adopt(raw); }
  EXPECT_EQ(events.back(), "destroyed");
}

// Freeing a counted object that still has references is refused with the fixed text and leaves
// it alive.
TEST(CommonObject, FreeWithReferencesIsRefused) {
  BoxRecorder boxes;
  std::vector<std::string> events;
  TRef<TCounted> ref = MakeRef<TCounted>(&events);
  TCommonObject* plain = ref.Get();
  try {
    plain->Free();
    FAIL() << "Free returned";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(),
              "Asseertion with message: 'Disposing the Non Zerro Ref Object, possible the "
              "\"TCounted.Free\" method direct call' (VoZiv\\\\Win32\\wpTypes, line: 681)");
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ref->RefCount(), 1);
}

TEST(CommonObject, NilReferenceCalls) {
  BoxRecorder boxes;
  const struct {
    int32_t (*call)(TCommonRefObject*);
    const char* text;
  } cases[] = {
      {&RefAddRef,
       "Asseertion with message: '(nil)._AddRef call' (VoZiv\\\\Win32\\wpTypes, line: 687)"},
      {&RefRelease,
       "Asseertion with message: '(nil)._Release call' (VoZiv\\\\Win32\\wpTypes, line: 698)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      c.call(nullptr);
      ADD_FAILURE() << "no abort";
    } catch (const EAbort& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  EXPECT_EQ(boxes.texts.size(), 2u);
}

// A reference taken during destruction and not given back is reported once the contents are gone
// (from the destructor, so without a throw).
class TLeaksDuringDestruction : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TLeaksDuringDestruction)

 protected:
  void ReleaseResources() override {
    EXPECT_EQ(AddRef(), 0);  // count 0: goes to the balance
    EXPECT_EQ(AddRef(), 0);
    EXPECT_EQ(Release(), 0);
  }
};

TEST(CommonObject, UnbalancedReferencesDuringDestructionAreReported) {
  BoxRecorder boxes;
  { TRef<TLeaksDuringDestruction> ref = MakeRef<TLeaksDuringDestruction>(); }
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(
      boxes.texts[0],
      "Asseertion with message: 'Incorrect RefObject: \"TLeaksDuringDestruction\" methods "
      "._AddRef and ._Release calls (1) throw Disposing' (VoZiv\\\\Win32\\wpTypes, line: 723)");
}

class TPlainWithFailingHook : public TCommonObject {
 public:
  ORV_CLASS_NAME(TPlainWithFailingHook)
  bool fail = true;

 protected:
  void ReleaseResources() override {
    if (fail) throw std::runtime_error("hook failed");
  }
};

// A failing release hook is reported with the class name, its exception reaches the caller of
// Free, and the object is not deleted.
TEST(CommonObject, FailingReleaseHook) {
  BoxRecorder boxes;
  auto* object = new TPlainWithFailingHook();
  EXPECT_THROW(object->Free(), std::runtime_error);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "Asseertion with message: 'Unhandled Exception at \"TPlainWithFailingHook\" Disposing' "
            "(VoZiv\\\\Win32\\wpTypes, line: 559)");
  object->fail = false;
  object->Free();
}

// Plain objects in a TObjectPtr go through Free and so through their hook.
TEST(CommonObject, ObjectPtrFreesThroughHook) {
  std::vector<std::string> events;
  class THooked : public TCommonObject {
   public:
    explicit THooked(std::vector<std::string>* e) : m_events(e) {}
    ~THooked() override { m_events->push_back("deleted"); }

   protected:
    void ReleaseResources() override { m_events->push_back("hook"); }

   private:
    std::vector<std::string>* m_events;
  };
  { TObjectPtr<THooked> owned(new THooked(&events)); }
  EXPECT_EQ(events, (std::vector<std::string>{"hook", "deleted"}));
}

// References taken and dropped on several threads at once leave the count exact.
TEST(CommonObject, CountsAcrossThreads) {
  std::vector<std::string> events;
  TRef<TCounted> shared = MakeRef<TCounted>(&events);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([shared] {
      for (int i = 0; i < 10000; ++i) {
        TRef<TCounted> copy = shared;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared->RefCount(), 1);
  shared.Reset();
  EXPECT_EQ(events.back(), "destroyed");
}

}  // namespace
}  // namespace orv
