/*
 * Test helpers that load raw bytes into an ini document while recording each parse report, save a
 * document back to its bytes, and print its item tree. Load installs the error hook before
 * LoadFromStream runs, so every report raised while parsing lands in the returned TLoaded. Save
 * turns a failed SaveToStream into a marker string, and Dump walks nested collections depth first.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/ConfigTestUtil.h"
#include "config/IniFile.h"
#include "foundation/Utf8.h"

namespace orv::test {

struct TReport {
  int code;
  size_t index;
  int64_t line;
  bool operator==(const TReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TReport& r) {
  return os << "{code " << r.code << ", index " << r.index << ", line " << r.line << "}";
}

// Loads `bytes` into a document that records every parse report.
struct TLoaded {
  std::unique_ptr<TIniFile> document = std::make_unique<TIniFile>();
  std::vector<TReport> reports;
  bool result = false;
};

inline std::unique_ptr<TLoaded> Load(const std::string& bytes) {
  auto loaded = std::make_unique<TLoaded>();
  // The hook captures a plain pointer, which stays valid because returning the unique_ptr never
  // moves the heap object it owns.
  TLoaded* raw = loaded.get();
  loaded->document->SetErrorHook([raw](TIniFile&, int code, size_t index, int64_t line) {
    raw->reports.push_back({code, index, line});
  });
  auto stream = StreamOf(bytes);
  loaded->result = loaded->document->LoadFromStream(*stream);
  return loaded;
}

inline std::string Save(const TIniStorage& document) {
  TMemoryStream stream;
  // A fixed marker makes an equality check on the saved text fail visibly instead of comparing
  // against partial output.
  if (!document.SaveToStream(stream)) return "<save failed>";
  return BytesOf(stream);
}

// One line per item: depth dots, the item's kind and its raw line.
inline std::string Dump(const TIniCollection& root) {
  std::string out;
  struct TWalk {
    static void Run(const TIniCollection& c, int depth, std::string& out) {
      for (const TCommonIniItem* item = c.First(); item; item = item->Next()) {
        std::string kind = item->ClassName();
        out += std::string(depth, '.') + kind.substr(1) + " " + WideToUTF8(item->RawLine()) + "\n";
        // Only items whose AsCollection is non-null are descended into, each one dot deeper than
        // its parent.
        if (const TIniCollection* inner = item->AsCollection()) Run(*inner, depth + 1, out);
      }
    }
  };
  TWalk::Run(root, 0, out);
  return out;
}

}  // namespace orv::test
