#pragma once

#include <atomic>
#include <memory>

#include "foundation/ThreadPrimitives.h"
#include "viewer/ThreadEventList.h"

namespace orv {

// A worker: a thread that owns a message queue and runs Step until terminated. Other threads
// reach it only through Queue(); its Step calls Queue().ProcessQueue().
//
// A derived class calls Stop() (or EndThread()) in its own destructor so that Step never runs on
// a half-destroyed object.
class TOrvThread : public TThread {
 public:
  ORV_CLASS_NAME(TOrvThread)
  TOrvThread();
  ~TOrvThread() override;

  // Closes the queue first, so no sender stays blocked and nothing new is accepted, then sets
  // the terminated flag.
  void Terminate() override;
  virtual bool Start();
  // Terminate, then wait without limit.
  virtual void Stop();

  TThreadEventList& Queue() { return *m_queue; }
  bool Started() const { return m_started.load(); }

 protected:
  void Execute() override;
  virtual void HandleMessage(TThreadEventList& queue, int32_t code, bool& handled,
                             TCommonObject* data);
  virtual void BeforeLoop() {}
  virtual void AfterLoop() { m_started.store(false); }
  virtual void Step() = 0;

 private:
  std::unique_ptr<TThreadEventList> m_queue;
  std::atomic<bool> m_started{false};
};

}  // namespace orv
