#pragma once

#include <functional>

#include "config/IniParser.h"
#include "config/IniStorage.h"

namespace orv {

// A document loaded from a stream, with optional hooks: one told about malformed lines (it may
// stop the parse by raising EIniParseError), one that accepts further lower-cased first words as
// object keywords (such objects are TIniExtraObjects). The player installs neither.
class TIniFile : public TIniStorage {
 public:
  using TErrorHook =
      std::function<void(TIniFile& document, int code, size_t index, int64_t lineNumber)>;
  using TKeywordHook = std::function<bool(std::u16string_view lowerWord)>;

  TIniFile() = default;
  ORV_CLASS_NAME(TIniFile)

  // As TIniStorage::LoadFromStream; the result is also kept in LoadResult().
  bool LoadFromStream(TStream& stream) override;
  bool LoadResult() const { return m_loadResult; }

  void SetErrorHook(TErrorHook hook) { m_errorHook = std::move(hook); }
  void SetKeywordHook(TKeywordHook hook) { m_keywordHook = std::move(hook); }

  void ParseError(int code, size_t index, int64_t lineNumber) override;
  bool IsObjectKeyword(std::u16string_view lowerWord) const override;

 private:
  bool m_loadResult = false;
  TErrorHook m_errorHook;
  TKeywordHook m_keywordHook;
};

}  // namespace orv
