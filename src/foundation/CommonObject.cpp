#include "foundation/CommonObject.h"

#include "foundation/CommonException.h"

namespace orv {

namespace {

// Misuse of the object roots is reported under this module's fixed source path and lines, so the
// texts stay the same however the code around them moves.
constexpr std::string_view kRootsPath = "VoZiv\\\\Win32\\wpTypes";
constexpr int kLineUnhandledDisposing = 559;
constexpr int kLineConstructionCount = 675;
constexpr int kLineNonZeroDispose = 681;
constexpr int kLineNilAddRef = 687;
constexpr int kLineNilRelease = 698;
constexpr int kLineBalance = 723;

// The class name of the object being destroyed on this thread. Base destructors cannot reach the
// most derived ClassName(), so the destroy path records it before deleting. Nested destructions
// save and restore it.
struct TDisposing {
  const TCommonObject* object = nullptr;
  const std::string* className = nullptr;
};
thread_local TDisposing g_disposing;

}  // namespace

void TCommonObject::Destroy() {
  BeforeDestruction();
  std::string className = ClassName();
  try {
    ReleaseResources();
  } catch (...) {
    ReportAssertion("Unhandled Exception at \"" + className + "\" Disposing", kRootsPath,
                    kLineUnhandledDisposing);
    throw;
  }
  TDisposing saved = g_disposing;
  g_disposing = {this, &className};
  delete this;
  g_disposing = saved;
}

void TCommonObject::Free() {
  Destroy();
}

void TObjectFree::operator()(TCommonObject* object) const noexcept {
  if (object == nullptr) return;
  try {
    object->Free();
  } catch (const std::exception& e) {
    ReportException(e);
  } catch (...) {
  }
}

TCommonRefObject::~TCommonRefObject() {
  std::string className =
      g_disposing.object == this ? *g_disposing.className : std::string("TCommonRefObject");
  // Reached without the destroy path (a plain delete or a stack object): the count was not
  // checked before the contents went, so it is reported here, without throwing.
  if (g_disposing.object != this && m_count.load(std::memory_order_acquire) > 0) {
    ReportAssertion("Disposing the Non Zerro Ref Object, possible the \"" + className +
                        ".Free\" method direct call",
                    kRootsPath, kLineNonZeroDispose);
  }
  int32_t balance = m_balance.load(std::memory_order_acquire);
  if (balance != 0) {
    ReportAssertion("Incorrect RefObject: \"" + className +
                        "\" methods ._AddRef and ._Release calls (" + std::to_string(balance) +
                        ") throw Disposing",
                    kRootsPath, kLineBalance);
  }
}

void TCommonRefObject::AfterConstruction() {
  int32_t count = m_count.load(std::memory_order_acquire);
  if (count <= 0) {
    if (count == 0) m_count.store(1, std::memory_order_release);
    Assert("Incorrect RefObject: \"" + ClassName() +
               "\" contruction COUNT, possible INHERITED CREATE is not call or too many _Release "
               "calls",
           kRootsPath, kLineConstructionCount);
  }
}

void TCommonRefObject::BeforeDestruction() {
  if (m_count.load(std::memory_order_acquire) > 0) {
    Assert("Disposing the Non Zerro Ref Object, possible the \"" + ClassName() +
               ".Free\" method direct call",
           kRootsPath, kLineNonZeroDispose);
  }
}

int32_t TCommonRefObject::AddRef() noexcept {
  if (m_count.load(std::memory_order_acquire) == 0)
    return (m_balance.fetch_add(1, std::memory_order_acq_rel), 0);
  return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t TCommonRefObject::Release() noexcept {
  if (m_count.load(std::memory_order_acquire) == 0) {
    m_balance.fetch_sub(1, std::memory_order_acq_rel);
    return 0;
  }
  int32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    try {
      Destroy();
    } catch (const std::exception& e) {
      // Destroy already reported the failing hook; the exception itself is reported here
      // because Release has no caller that could take it.
      ReportException(e);
    } catch (...) {
    }
  }
  return count;
}

int32_t RefAddRef(TCommonRefObject* object) {
  if (object == nullptr) Assert("(nil)._AddRef call", kRootsPath, kLineNilAddRef);
  return object->AddRef();
}

int32_t RefRelease(TCommonRefObject* object) {
  if (object == nullptr) Assert("(nil)._Release call", kRootsPath, kLineNilRelease);
  return object->Release();
}

}  // namespace orv
