#include "config/AnsiCodePage.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <span>

namespace orv {

namespace {

constexpr std::string_view kDefaultCodePage = "CP1252";

// "1252" and "cp1252" name the same code page as "CP1252".
std::string IconvName(std::string_view name) {
  std::string result;
  for (char c : name) result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!result.empty() && result.find_first_not_of("0123456789") == std::string::npos) {
    result = "CP" + result;
  }
  return result;
}

class TIconv {
 public:
  explicit TIconv(const std::string& from) : m_cd(iconv_open("UTF-16LE", from.c_str())) {}
  ~TIconv() {
    if (Valid()) iconv_close(m_cd);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  enum class TResult { Unit, Incomplete, Nothing };

  // Converts exactly `bytes` as one character. Unit: the bytes gave exactly one UTF-16 unit;
  // Incomplete: the bytes are the start of a longer character; Nothing otherwise.
  TResult Convert(const unsigned char* bytes, std::size_t count, TWideChar& unit) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    for (std::size_t i = 0; i < count; ++i) in[i] = static_cast<char>(bytes[i]);
    char out[16];
    char* inPtr = in;
    std::size_t inLeft = count;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc == static_cast<std::size_t>(-1)) {
      return errno == EINVAL ? TResult::Incomplete : TResult::Nothing;
    }
    // Stateful code pages (CP1255, CP1258) hold a base letter back until the flush, to combine it
    // with a following accent.
    iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
    if (inLeft != 0 || outPtr - out != 2) return TResult::Nothing;
    unit = static_cast<TWideChar>(static_cast<unsigned char>(out[0]) |
                                  (static_cast<unsigned char>(out[1]) << 8));
    return TResult::Unit;
  }

 private:
  iconv_t m_cd;
};

std::mutex g_codePageLock;
// Guarded by g_codePageLock.
TRef<TAnsiCodePage> g_codePage;

}  // namespace

TRef<TAnsiCodePage> TAnsiCodePage::Build(std::string_view name) {
  const std::string iconvName = IconvName(name);
  TIconv converter(iconvName);
  if (!converter.Valid()) throw EUnknownCodePage("Unknown code page \"" + iconvName + "\"");

  TRef<TAnsiCodePage> page = MakeRef<TAnsiCodePage>(iconvName);
  for (unsigned lead = 0; lead < 256; ++lead) {
    const unsigned char one[1] = {static_cast<unsigned char>(lead)};
    TWideChar unit = 0;
    switch (converter.Convert(one, 1, unit)) {
      case TIconv::TResult::Unit:
        page->m_single[lead] = unit;
        break;
      case TIconv::TResult::Nothing:
        break;
      case TIconv::TResult::Incomplete: {
        auto info = std::make_unique<TDBCSInfo>();
        for (unsigned trail = 0; trail < 256; ++trail) {
          const unsigned char two[2] = {static_cast<unsigned char>(lead),
                                        static_cast<unsigned char>(trail)};
          TWideChar pairUnit = 0;
          if (converter.Convert(two, 2, pairUnit) == TIconv::TResult::Unit) {
            info->trail[trail] = pairUnit;
          }
        }
        page->m_lead[lead] = std::move(info);
        page->m_doubleByte = true;
        break;
      }
    }
  }

  // Bytes the C library leaves undefined that Windows maps (CP1252: the C1 control of the same
  // value; CP932: U+0080 and four private-use characters). Texts written on Windows carry them
  // that way.
  struct TPatch {
    uint8_t byte;
    TWideChar unit;
  };
  static constexpr TPatch kCP1252[] = {
      {0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D}};
  static constexpr TPatch kCP932[] = {
      {0x80, 0x80}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
  std::span<const TPatch> patches;
  if (iconvName == "CP1252" || iconvName == "WINDOWS-1252") patches = kCP1252;
  if (iconvName == "CP932" || iconvName == "WINDOWS-31J" || iconvName == "MS932") patches = kCP932;
  for (const TPatch& patch : patches) {
    if (page->m_single[patch.byte] == 0 && page->m_lead[patch.byte] == nullptr) {
      page->m_single[patch.byte] = patch.unit;
    }
  }
  return page;
}

TRef<TAnsiCodePage> AnsiCodePage() {
  std::lock_guard lock(g_codePageLock);
  if (!g_codePage) {
    const char* configured = std::getenv("ORV_ANSI_CODEPAGE");
    if (configured != nullptr && *configured != '\0') {
      try {
        g_codePage = TAnsiCodePage::Build(configured);
      } catch (const EUnknownCodePage&) {
        // Falls through to the default below.
      }
    }
    if (!g_codePage) g_codePage = TAnsiCodePage::Build(kDefaultCodePage);
  }
  return g_codePage;
}

void SetAnsiCodePage(std::string_view name) {
  TRef<TAnsiCodePage> page = TAnsiCodePage::Build(name);
  std::lock_guard lock(g_codePageLock);
  g_codePage = std::move(page);
}

}  // namespace orv
