#include "package/PartialStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/MemoryStream.h"
#include "package/LoadHookTesting.h"

namespace orv {
namespace {

// A memory stream that records the size of every read and write asked of it and counts its
// destruction.
class TRecordingStream : public TMemoryStream {
 public:
  explicit TRecordingStream(size_t size, int* destroyed = nullptr) : m_destroyed(destroyed) {
    for (size_t i = 0; i < size; ++i) WriteByte(static_cast<uint8_t>(i * 3 + 1));
    SetPosition(0);
  }
  ~TRecordingStream() override {
    if (m_destroyed != nullptr) ++*m_destroyed;
  }
  size_t Read(void* buffer, size_t count) override {
    reads.push_back(count);
    return TMemoryStream::Read(buffer, count);
  }
  size_t Write(const void* buffer, size_t count) override {
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<size_t> reads, writes;

 private:
  int* m_destroyed;
};

int g_hookCalls = 0;
bool CountingHook(void*) {
  ++g_hookCalls;
  return true;
}

// The window shows exactly its bytes: reads stop at its end, positions count from its start.
TEST(PartialStream, ShowsItsWindow) {
  TRecordingStream inner(1000);
  TPartialStream part(inner, 300, 200);
  EXPECT_EQ(part.GetSize(), 300);
  EXPECT_EQ(part.GetPosition(), 0);
  EXPECT_EQ(inner.GetPosition(), 200);
  std::vector<uint8_t> out(400);
  part.SetPosition(290);
  EXPECT_EQ(part.Read(out.data(), 100), 10u);  // 10 bytes before its end
  EXPECT_EQ(out[0], inner.Memory()[490]);
  EXPECT_EQ(part.Read(out.data(), 100), 0u);
  part.SetPosition(0);
  EXPECT_EQ(part.Read(out.data(), 400), 300u);
  EXPECT_EQ(std::memcmp(out.data(), inner.Memory() + 200, 300), 0);

  TPartialStream empty(inner, 0, 1000);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.Read(out.data(), 10), 0u);
}

// Windows that do not fit in their inner stream are refused, without overflowing on the way.
TEST(PartialStream, BadWindowsAreRefused) {
  TRecordingStream inner(100);
  struct Case {
    const char* name;
    int64_t size, offset;
  };
  const Case cases[] = {
      {"longer than the inner stream", 101, 0},
      {"ends past the inner stream", 50, 51},
      {"starts past the inner stream", 0, 101},
      {"negative size", -1, 10},
      {"negative offset", 10, -1},
      {"sum overflows", INT64_MAX, 2},
      {"huge offset", 1, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TPartialStream part(inner, c.size, c.offset);
      ADD_FAILURE() << "accepted";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), "Insufficient Source Size");
    }
  }
  EXPECT_NO_THROW(TPartialStream(inner, 100, 0));
  EXPECT_NO_THROW(TPartialStream(inner, 0, 100));
}

TEST(PartialStream, PositionAndSizeErrors) {
  TRecordingStream inner(100);
  TPartialStream part(inner, 50, 10);
  for (int64_t position : {int64_t{-1}, int64_t{51}, INT64_MAX}) {
    SCOPED_TRACE(position);
    try {
      part.SetPosition(position);
      ADD_FAILURE() << "accepted";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), "Incorrect Position");
    }
  }
  part.SetPosition(50);
  EXPECT_EQ(part.GetPosition(), 50);
  try {
    part.SetSize(10);
    ADD_FAILURE() << "resized";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Stream Cannot be resized");
  }
  // Someone else moved the inner stream out of the window: no bytes from outside it.
  inner.SetPosition(5);
  uint8_t byte;
  EXPECT_THROW(part.Read(&byte, 1), EStreamError);
}

// The piece size follows the load mode on every read: 32,768 bytes while idle (or without a
// hook), never more than 256 per inner read while a show plays. The hook runs after each piece.
// The bytes delivered are the same either way.
TEST(PartialStream, PieceSizeFollowsTheLoadMode) {
  testing::TManualLoadHookScope scope;
  const size_t total = 100000;
  std::vector<uint8_t> idleBytes(total), playingBytes(total), plainBytes(total);

  TRecordingStream inner(total + 50);
  TPartialStream part(inner, total, 50);
  part.SetHook(32768, CountingHook, nullptr);

  g_hookCalls = 0;
  EXPECT_EQ(part.Read(idleBytes.data(), total), total);
  EXPECT_EQ(*std::max_element(inner.reads.begin(), inner.reads.end()), 32768u);
  EXPECT_EQ(g_hookCalls, 4);

  SetLoadMode(TLoadMode::Playing);
  inner.reads.clear();
  g_hookCalls = 0;
  part.SetPosition(0);
  EXPECT_EQ(part.Read(playingBytes.data(), total), total);
  EXPECT_EQ(*std::max_element(inner.reads.begin(), inner.reads.end()), 256u);
  EXPECT_EQ(g_hookCalls, static_cast<int>((total + 255) / 256));
  EXPECT_EQ(playingBytes, idleBytes);

  // A smaller request is honoured while playing; without a hook the pieces stay large.
  part.SetHook(100, CountingHook, nullptr);
  EXPECT_EQ(part.PieceSize(), 100);
  part.SetHook(0, nullptr, nullptr);
  EXPECT_EQ(part.PieceSize(), 32768);
  inner.reads.clear();
  part.SetPosition(0);
  EXPECT_EQ(part.Read(plainBytes.data(), total), total);
  EXPECT_EQ(*std::max_element(inner.reads.begin(), inner.reads.end()), 32768u);
  EXPECT_EQ(plainBytes, idleBytes);
}

// Writes are bounded by the window and go out in the same pieces.
TEST(PartialStream, WritesStayInsideTheWindow) {
  testing::TManualLoadHookScope scope;
  SetLoadMode(TLoadMode::Playing);
  TRecordingStream inner(1000);
  TPartialStream part(inner, 600, 100);
  part.SetHook(32768, CountingHook, nullptr);
  std::vector<uint8_t> bytes(1000, 0xEE);
  part.SetPosition(100);
  EXPECT_EQ(part.Write(bytes.data(), bytes.size()), 500u);
  EXPECT_EQ(*std::max_element(inner.writes.begin(), inner.writes.end()), 256u);
  EXPECT_EQ(inner.GetSize(), 1000);
  EXPECT_EQ(inner.Memory()[199], static_cast<uint8_t>(199 * 3 + 1));
  EXPECT_EQ(inner.Memory()[200], 0xEE);
  EXPECT_EQ(inner.Memory()[699], 0xEE);
  EXPECT_EQ(inner.Memory()[700], static_cast<uint8_t>(700 * 3 + 1));
}

// An owned inner stream goes with the window, also when the window is refused.
TEST(PartialStream, OwnedInnerStreamIsFreed) {
  int destroyed = 0;
  {
    TPartialStream part(std::make_unique<TRecordingStream>(10, &destroyed), 10, 0);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_THROW(TPartialStream(std::make_unique<TRecordingStream>(10, &destroyed), 11, 0),
               EStreamError);
  EXPECT_EQ(destroyed, 2);
  TRecordingStream borrowed(10, &destroyed);
  { TPartialStream part(borrowed, 10, 0); }
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace orv
