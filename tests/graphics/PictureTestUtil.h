#pragma once

// Helpers shared by the picture tests: outside tools as oracles, PNM reading, temporary folders.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

inline std::string PhotoPath(const std::string& name) {
  return std::string(ORV_SOURCE_DIR) + "/../shared/fixtures/photos/" + name;
}

inline std::string DataPath(const std::string& name) {
  return std::string(ORV_SOURCE_DIR) + "/tests/data/" + name;
}

inline bool ToolAvailable(const std::string& tool) {
  const std::string command = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a shell command and returns its standard output; none when it fails.
inline std::optional<std::string> RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A binary PNM (P5 grey or P6 colour, maxval 255): pixels top row first, one or three bytes each
// (P6 in red, green, blue order).
struct TPnm {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Pixels;
};

inline std::optional<TPnm> ParsePnm(const std::string& data) {
  size_t pos = 0;
  auto token = [&]() -> std::string {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    size_t start = pos;
    while (pos < data.size() && !isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  TPnm pnm;
  const std::string magic = token();
  if (magic == "P5")
    pnm.Channels = 1;
  else if (magic == "P6")
    pnm.Channels = 3;
  else
    return std::nullopt;
  pnm.Width = std::stoi(token());
  pnm.Height = std::stoi(token());
  if (std::stoi(token()) != 255) return std::nullopt;
  ++pos;  // the one whitespace byte after maxval
  const size_t bytes = size_t(pnm.Width) * pnm.Height * pnm.Channels;
  if (data.size() < pos + bytes) return std::nullopt;
  pnm.Pixels.assign(data.begin() + long(pos), data.begin() + long(pos + bytes));
  return pnm;
}

// A folder under the build tree that is removed with the object.
class TTempDir {
 public:
  explicit TTempDir(const std::string& name) {
    m_path = std::filesystem::path(ORV_BINARY_DIR) / "test-tmp" / name;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace orv::test
