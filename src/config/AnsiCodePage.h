#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"
#include "foundation/Text.h"

namespace orv {

// A code page name that the C library cannot convert from.
ORV_EXCEPTION(EUnknownCodePage, TCommonException);

// Trail-byte table of one lead byte of a double-byte code page: the UTF-16 unit of each
// (lead, trail) pair, 0 where the pair maps to nothing.
struct TDBCSInfo {
  std::array<TWideChar, 256> trail{};
};

// The byte -> UTF-16 tables of one Windows ANSI code page (CP1252, CP932 ...), built once with
// iconv and read-only afterwards, so one instance is shared by every reader on every thread.
class TAnsiCodePage : public TCommonRefObject {
 public:
  // Builds the tables of `name`: "CP1252", "1252", "WINDOWS-1252", "CP932" and so on. Throws
  // EUnknownCodePage when iconv does not know the code page.
  static TRef<TAnsiCodePage> Build(std::string_view name);

  explicit TAnsiCodePage(std::string name) : m_name(std::move(name)) {}
  ORV_CLASS_NAME(TAnsiCodePage)

  // The iconv name the tables were built from ("CP1252").
  const std::string& Name() const { return m_name; }
  // Unit of a single byte; 0 for a byte the code page cannot map and for lead bytes.
  TWideChar Single(std::uint8_t byte) const { return m_single[byte]; }
  // Table of a lead byte of a double-byte code page, or null when `byte` is no lead byte.
  const TDBCSInfo* Lead(std::uint8_t byte) const { return m_lead[byte].get(); }
  bool IsDoubleByte() const { return m_doubleByte; }

 private:
  std::string m_name;
  std::array<TWideChar, 256> m_single{};
  std::array<std::unique_ptr<TDBCSInfo>, 256> m_lead;
  bool m_doubleByte = false;
};

// The code page in which ANSI texts (texts without a byte-order mark) are read. It is chosen by
// SetAnsiCodePage at start-up, else by the environment variable ORV_ANSI_CODEPAGE ("CP932"),
// else CP1252; an unknown name in the environment falls back to CP1252. Thread-safe.
TRef<TAnsiCodePage> AnsiCodePage();
// Replaces the code page used by readers created from now on. Throws EUnknownCodePage.
void SetAnsiCodePage(std::string_view name);

}  // namespace orv
