#pragma once

#include <zlib.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::testing {

using TBytes = std::vector<uint8_t>;

// Raw deflate (window bits -15) of `input` made by zlib itself. `strategy` Z_FIXED gives blocks
// with the fixed codes, Z_DEFAULT_STRATEGY dynamic ones, level 0 stored ones.
inline TBytes RawDeflate(const TBytes& input, int level = 6, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  TBytes out(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  return out;
}

// Text-like bytes that compress well, with a stretch of noise in the middle.
inline TBytes MixedContent(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  const std::string words[] = {"slide ", "show ", "picture ", "music ",
                               "fade ",  "\r\n",  "key=",     "0123 "};
  TBytes out;
  out.reserve(size);
  while (out.size() < size) {
    if (out.size() > size / 3 && out.size() < size / 3 + 2000) {
      out.push_back(static_cast<uint8_t>(random()));
    } else {
      for (char c : words[random() % std::size(words)]) out.push_back(static_cast<uint8_t>(c));
    }
  }
  out.resize(size);
  return out;
}

inline TBytes Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  TBytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

}  // namespace orv::testing
