#include "package/CryptStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "package/PartialStream.h"

namespace orv {
namespace {

const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";
const std::vector<uint8_t> kHelloEnciphered = {0x78, 0x54, 0x5e, 0x5f, 0x5b, 0x19,
                                               0x16, 0x40, 0x57, 0x4b, 0x2d, 0x26};

// The cipher against a fixed vector. The entry sits after other bytes in the file: the key runs
// from the entry's first byte, not from the file's.
TEST(CryptStream, DeciphersAFixedVectorInsideAnEntry) {
  TMemoryStream file;
  file.WriteAnsi("prefix bytes of another entry.");
  const int64_t offset = file.GetPosition();
  file.WriteExact(kHelloEnciphered.data(), kHelloEnciphered.size());
  file.WriteAnsi("trailer");

  TPartialStream entry(file, static_cast<int64_t>(kHelloEnciphered.size()), offset);
  TCryptStream plain(entry, kKey);
  std::string text(12, '\0');
  EXPECT_EQ(plain.ReadAnsiChars(text, 0, 12), 12u);
  EXPECT_EQ(text, "Hello, world");
  EXPECT_EQ(plain.GetSize(), 12);
  EXPECT_EQ(plain.GetPosition(), 12);
}

// Reading in one call, in pieces of 7, or from a position in the middle gives the same bytes,
// also across the key's wrap.
TEST(CryptStream, SameBytesWhateverThePieces) {
  std::vector<uint8_t> enciphered(1000);
  for (size_t i = 0; i < enciphered.size(); ++i) enciphered[i] = static_cast<uint8_t>(i * 13);
  TMemoryStream source;
  source.WriteExact(enciphered.data(), enciphered.size());
  TCryptStream plain(source, kKey);

  std::vector<uint8_t> whole(1000), pieces(1000);
  plain.SetPosition(0);
  ASSERT_EQ(plain.Read(whole.data(), whole.size()), 1000u);
  for (size_t i = 0; i < whole.size(); ++i) {
    ASSERT_EQ(whole[i], enciphered[i] ^ static_cast<uint8_t>(kKey[i % 32])) << i;
  }
  plain.SetPosition(0);
  for (size_t at = 0; at < pieces.size();) at += plain.Read(pieces.data() + at, 7);
  EXPECT_EQ(pieces, whole);
  plain.SetPosition(45);
  uint8_t middle[10];
  ASSERT_EQ(plain.Read(middle, 10), 10u);
  EXPECT_EQ(std::memcmp(middle, whole.data() + 45, 10), 0);
}

// Writing enciphers a copy (the caller's bytes stay plain) that reads back as the plain text.
TEST(CryptStream, WriteThenReadRoundTrips) {
  TMemoryStream store;
  TCryptStream cipher(store, "k3y");
  std::string text(10000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string copy = text;
  cipher.WriteAnsi(text.substr(0, 5));
  cipher.WriteAnsi(text.substr(5));
  EXPECT_EQ(text, copy);
  EXPECT_NE(std::memcmp(store.Memory(), text.data(), 10), 0);
  cipher.SetPosition(0);
  std::string back(text.size(), '\0');
  EXPECT_EQ(cipher.ReadAnsiChars(back, 0, back.size()), back.size());
  EXPECT_EQ(back, text);
}

TEST(CryptStream, EmptyKeyIsAProgrammingError) {
  TMemoryStream source;
  EXPECT_THROW(TCryptStream(source, ""), EAbort);
}

// The cipher → window → inner chain frees what it owns in one go.
TEST(CryptStream, OwnsItsChain) {
  auto file = std::make_unique<TMemoryStream>();
  file->WriteExact(kHelloEnciphered.data(), kHelloEnciphered.size());
  auto entry = std::make_unique<TPartialStream>(std::move(file), 12, 0);
  TCryptStream plain(std::move(entry), kKey);
  EXPECT_EQ(plain.ReadByte(), 'H');
}

}  // namespace
}  // namespace orv
