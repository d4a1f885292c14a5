#include "foundation/CommonObject.h"

#include <gtest/gtest.h>

#include "foundation/CommonException.h"

namespace orv {
namespace {

class TCounted : public TCommonRefObject {
 public:
  explicit TCounted(int* destroyed) : m_destroyed(destroyed) {}
  ~TCounted() override { ++*m_destroyed; }
  ORV_CLASS_NAME(TCounted)

 private:
  int* m_destroyed;
};

// The creator's reference is adopted, copies add, moves steal and the last release frees.
TEST(CommonObject, RefCountingFreesAtLastRelease) {
  int destroyed = 0;
  {
    TRef<TCounted> a = MakeRef<TCounted>(&destroyed);
    EXPECT_EQ(a->RefCount(), 1);
    TRef<TCounted> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    TRef<TCounted> c = std::move(b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_FALSE(b);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace orv
