#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace orv {

// Declares ClassName() returning the class's name as written in code; every class whose name a
// message may show uses it.
#define ORV_CLASS_NAME(TName)              \
  std::string ClassName() const override { \
    return #TName;                         \
  }

// Root of the player's plain objects. Owned by one owner. Freeing through Free() (or a
// TObjectPtr) first runs the virtual ReleaseResources() hook, while the whole object still exists
// and virtual calls still reach the most derived class, then deletes the object.
class TCommonObject {
 public:
  TCommonObject() = default;
  TCommonObject(const TCommonObject&) = delete;
  TCommonObject& operator=(const TCommonObject&) = delete;
  virtual ~TCommonObject() = default;

  virtual std::string ClassName() const { return "TCommonObject"; }

  // Runs ReleaseResources() and deletes the object. When the hook throws, the failure is reported
  // ("Unhandled Exception at \"<class>\" Disposing"), the exception continues to the caller and
  // the object is not deleted.
  void Free();

 protected:
  // Called at the start of destruction so the object frees what it owns. The root does nothing.
  virtual void ReleaseResources() {}
  // Checks that the object may be destroyed now; raises through the assertion channel if not.
  virtual void BeforeDestruction() {}

  // The destroy path shared by Free and the last Release: checks, hook, delete. Throws what the
  // check or the hook throws, leaving the object alive.
  void Destroy();
};

// Deleter that frees through TCommonObject::Free and never throws (a failing hook is reported
// and the object is left alive, as Free does).
struct TObjectFree {
  void operator()(TCommonObject* object) const noexcept;
};
template <class T>
using TObjectPtr = std::unique_ptr<T, TObjectFree>;

// Root of reference-counted objects. The count starts at 1: the creator holds the first
// reference, which TRef<T>::Adopt takes over (MakeRef does both). The last Release frees the
// object. AddRef and Release may be called on any thread.
//
// References taken and dropped while the object is being destroyed (count 0) go to a balance
// counter, which must be back at 0 once the contents are gone.
class TCommonRefObject : public TCommonObject {
 public:
  TCommonRefObject() = default;
  ~TCommonRefObject() override;

  std::string ClassName() const override { return "TCommonRefObject"; }

  // New count; 0 while the object is being destroyed.
  int32_t AddRef() noexcept;
  // New count; frees the object when it reaches 0. Never throws: a failing ReleaseResources hook
  // is reported and the object is then left alive rather than half destroyed.
  int32_t Release() noexcept;
  int32_t RefCount() const noexcept { return m_count.load(std::memory_order_acquire); }

  // Checks the count right after construction (MakeRef calls it): 0 or less means the
  // constructor released the creator's reference.
  void AfterConstruction();

 protected:
  // Free() while references remain is the programming error "Disposing the Non Zerro Ref Object".
  void BeforeDestruction() override;

 private:
  std::atomic<int32_t> m_count{1};
  std::atomic<int32_t> m_balance{0};
};

// AddRef and Release through a pointer that may be null; null is a programming error reported
// through the assertion channel.
int32_t RefAddRef(TCommonRefObject* object);
int32_t RefRelease(TCommonRefObject* object);

// Owning handle to a counted object: a copy adds a reference, a move steals one, destruction
// releases one.
template <class T>
class TRef {
 public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  TRef(const TRef& other) noexcept : m_object(other.m_object) {
    if (m_object != nullptr) m_object->AddRef();
  }
  TRef(TRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> TRef(const TRef<U>& other)
  noexcept : m_object(other.Get()) {
    if (m_object != nullptr) m_object->AddRef();
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> TRef(TRef<U>&& other)
  noexcept : m_object(other.Detach()) {}
  ~TRef() { Reset(); }

  TRef& operator=(TRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Takes over a reference the caller already holds (a new object's first one) without AddRef.
  [[nodiscard]] static TRef Adopt(T* object) noexcept {
    TRef ref;
    ref.m_object = object;
    return ref;
  }
  // Hands the held reference to the caller, who must Release it.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(m_object, nullptr); }
  void Reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }

  T* Get() const noexcept { return m_object; }
  T* operator->() const noexcept { return m_object; }
  T& operator*() const noexcept { return *m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }
  friend bool operator==(const TRef& a, const TRef& b) noexcept { return a.m_object == b.m_object; }
  friend bool operator==(const TRef& a, std::nullptr_t) noexcept { return a.m_object == nullptr; }

 private:
  T* m_object = nullptr;
};

// Creates a counted object and adopts its first reference. The only place a counted object is
// created with new.
template <class T, class... Args>
[[nodiscard]] TRef<T> MakeRef(Args&&... args) {
  static_assert(std::is_base_of_v<TCommonRefObject, T>);
  T* object = new T(std::forward<Args>(args)...);
  object->AfterConstruction();
  return TRef<T>::Adopt(object);
}

}  // namespace orv
