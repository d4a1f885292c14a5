#pragma once

// Small helpers shared by the package tests: temporary folders, whole-file reads and writes, and
// hand-made packages whose directory text and trailer are chosen by the test.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "package/PackageFormat.h"

namespace orv::test {

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& tag) {
    m_path = std::filesystem::temp_directory_path() /
             ("orv_pkgtest_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string RawDeflate(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A data-file package made of `body` followed by the deflated `directoryText` (CR LF lines are
// the caller's business) and the trailer.
inline std::string HandMadePackage(const std::string& body, const std::string& directoryText) {
  return body + RawDeflate("\xEF\xBB\xBF" + directoryText) +
         EncodeDataTrailer(static_cast<int64_t>(body.size()));
}

}  // namespace orv::test

namespace orv::test {

// A program-file package: `stub`, then `body`, the deflated directory text and the trailer with
// D relative to the package base and L from the base up to ".dne".
inline std::string HandMadeProgramPackage(const std::string& stub, const std::string& body,
                                          const std::string& directoryText) {
  const std::string tail = body + RawDeflate("\xEF\xBB\xBF" + directoryText);
  return stub + tail +
         EncodeProgramTrailer(static_cast<int64_t>(body.size()),
                              static_cast<int64_t>(tail.size()) + kDataTrailerBytes);
}

}  // namespace orv::test
