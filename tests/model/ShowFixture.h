#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/IniStorage.h"
#include "foundation/MemoryStream.h"
#include "model/OrvSource.h"
#include "package/FileAccessor.h"

namespace orv::test {

// A project document parsed from text, an accessor on plain files and the show source built from
// them on first use (so that creation errors surface where the test asks for the source).
class TShowFixture {
 public:
  explicit TShowFixture(std::string_view text, std::string programPath = "/usr/bin/orvplay")
      : m_programPath(std::move(programPath)) {
    TMemoryStream stream;
    stream.WriteExact(text.data(), text.size());
    stream.SetPosition(0);
    m_document->LoadFromStream(stream);
  }

  TOrvSource& Source() {
    if (!m_source) {
      m_source =
          std::make_unique<TOrvSource>(m_accessor.get(), false, m_document.get(), m_programPath);
    }
    return *m_source;
  }

  TIniStorage& Document() { return *m_document; }

 private:
  std::string m_programPath;
  std::unique_ptr<TIniStorage> m_document = std::make_unique<TIniStorage>();
  TObjectPtr<TFileAccessor> m_accessor = CreateRealFileAccessor();
  std::unique_ptr<TOrvSource> m_source;
};

}  // namespace orv::test
