#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HashList.h"
#include "foundation/Text.h"

namespace orv {

// Splits a command-line text into parameters: blanks and control characters (codes up to 32)
// separate them outside double quotes; within a parameter one leading and one trailing double
// quote are dropped and every other double quote is removed. A parameter of two double quotes
// alone gives an empty text, which stays in the list.
std::vector<TWideString> SplitCommandLine(std::u16string_view text);
std::vector<std::string> SplitCommandLine(std::string_view text);

// One text value that followed a switch on the command line.
class TCommandItem {
 public:
  explicit TCommandItem(std::string text) : m_text(std::move(text)) {}
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// A switch of the command line and its values in the order they followed it (a repeated switch
// collects all of them).
class TCommand : public TKeyItem {
 public:
  ORV_CLASS_NAME(TCommand)

  TCommand(THashItem& bucket, TWideString key) : TKeyItem(bucket, std::move(key)) {}

  size_t ValueCount() const { return m_values.size(); }
  const TCommandItem& Value(size_t index) const { return m_values[index]; }
  void AddValue(std::string text) { m_values.emplace_back(std::move(text)); }

 private:
  std::vector<TCommandItem> m_values;
};

// The switches of a command line. Parameters beginning with "-" name a switch (lower-cased; any
// case may be written); other non-empty parameters are values of the switch before them, and the
// values before the first switch belong to the switch with the empty name (its value 0 is the
// program path). Built once, then only read: the lookups write nothing, so several threads may
// read a store at once without a lock. Texts are UTF-8.
class TCommandsStorage : public THashList {
 public:
  ORV_CLASS_NAME(TCommandsStorage)

  static constexpr int32_t kBucketCount = 251;

  // `parameters` are the raw parameters, program path first.
  explicit TCommandsStorage(std::span<const std::string> parameters);
  // Splits `commandLine` with SplitCommandLine first.
  static std::unique_ptr<TCommandsStorage> FromCommandLine(std::u16string_view commandLine);

  std::unique_ptr<TKeyItem> NewItem(THashItem& bucket, const TWideString& key) override;

  // Whether the switch occurred (with or without values). `name` is lower-cased first.
  bool HasSwitch(std::string_view name) const;
  // The i-th (0-based) value of the switch; false when the switch is absent or has fewer values.
  bool GetSwitchValue(std::string_view name, size_t index, std::string& text) const;
  std::optional<std::string> SwitchValue(std::string_view name, size_t index) const;
  // Whether one raw parameter equals `text` exactly (case-sensitive).
  bool HasParameter(std::string_view text) const;

  const std::vector<std::string>& RawParameters() const { return m_raw; }
  const TCommand* Command(std::string_view name) const;

  // The key under which a switch is stored: the name as UTF-16, lower-cased without regard to the
  // locale. Bytes that are not UTF-8 are taken one for one.
  static TWideString SwitchKey(std::string_view name);

 private:
  std::vector<std::string> m_raw;
};

// `text` as a signed decimal 32-bit integer (an optional sign, then digits only), or `fallback`.
int32_t ValueAsInteger(std::string_view text, int32_t fallback);
int32_t ValueAsInteger(const TCommandItem& item, int32_t fallback);

// The store hash of a UTF-8 text (the hash of the command-line store over its UTF-16 form).
uint32_t CommandsHash(std::string_view text);

}  // namespace orv
