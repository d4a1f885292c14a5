#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Stream.h"

namespace orv {

// Undoes (and applies) the package cipher over another stream: every byte is combined by
// exclusive-or with the key byte at (its position in the inner stream) modulo (key length). The
// inner stream of a package entry is the entry's window, so the key runs from the entry's first
// byte whatever piece sizes the reads use. Position, size and seeking are the inner stream's.
class TCryptStream : public TStream {
 public:
  ORV_CLASS_NAME(TCryptStream)

  // Borrows `inner`. An empty key is a programming error.
  TCryptStream(TStream& inner, std::string key);
  // The same, owning `inner`.
  TCryptStream(std::unique_ptr<TStream> inner, std::string key);
  TCryptStream(TObjectPtr<TStream> inner, std::string key);

  const std::string& Key() const { return m_key; }

  int64_t GetPosition() const override { return m_inner->GetPosition(); }
  void SetPosition(int64_t position) override { m_inner->SetPosition(position); }
  int64_t GetSize() const override { return m_inner->GetSize(); }
  void SetSize(int64_t size) override { m_inner->SetSize(size); }
  size_t Read(void* buffer, size_t count) override;
  // Enciphers a copy of the bytes and writes it; the caller's bytes are left as they are.
  size_t Write(const void* buffer, size_t count) override;

 private:
  // Combines `count` bytes that sit at inner position `position` with the key.
  void Combine(uint8_t* bytes, size_t count, int64_t position) const;

  TObjectPtr<TStream> m_owned;
  TStream* m_inner;
  std::string m_key;
};

}  // namespace orv
