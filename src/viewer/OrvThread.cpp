#include "viewer/OrvThread.h"

namespace orv {

TOrvThread::TOrvThread() : m_queue(std::make_unique<TThreadEventList>()) {
  m_queue->SetMessageHandler(
      [this](TThreadEventList& queue, int32_t code, bool& handled, TCommonObject* data) {
        HandleMessage(queue, code, handled, data);
      });
}

TOrvThread::~TOrvThread() {
  EndThread();
}

void TOrvThread::Terminate() {
  m_queue->CloseQueue();
  TThread::Terminate();
}

bool TOrvThread::Start() {
  // Set before the thread runs, so that a body ending at once still clears it in AfterLoop.
  m_started.store(true);
  const bool started = TThread::Start();
  if (!started && !IsRunning()) m_started.store(false);
  return started;
}

void TOrvThread::Stop() {
  Terminate();
  WaitFor(kInfinite);
}

void TOrvThread::HandleMessage(TThreadEventList&, int32_t, bool&, TCommonObject*) {}

void TOrvThread::Execute() {
  try {
    BeforeLoop();
    while (!Terminated()) Step();
  } catch (...) {
    // A dead worker closes its queue so that no sender waits for it forever.
    m_queue->CloseQueue();
    throw;
  }
  try {
    AfterLoop();
  } catch (...) {
  }
}

}  // namespace orv
