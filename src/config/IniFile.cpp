/*
 * Records the last load result, and hands parse errors and keyword queries to optional hooks.
 */
#include "config/IniFile.h"

namespace orv {

bool TIniFile::LoadFromStream(TStream& stream) {
  // Reset first, so a load that throws leaves LoadResult false.
  m_loadResult = false;
  m_loadResult = TIniStorage::LoadFromStream(stream);
  return m_loadResult;
}

void TIniFile::ParseError(int code, size_t index, int64_t lineNumber) {
  if (m_errorHook) m_errorHook(*this, code, index, lineNumber);
}

bool TIniFile::IsObjectKeyword(std::u16string_view lowerWord) const {
  // Without a hook, no extra keyword is accepted.
  return m_keywordHook && m_keywordHook(lowerWord);
}

}  // namespace orv
