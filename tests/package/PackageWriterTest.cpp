/*
 * Checks the writer's refusals directly, with nothing written to disk. CheckPackageNames must
 * throw EPackageWriteError for names that collide by case (non-ASCII letters included) or by
 * bracket substitution. It must also throw for names that are empty, hold line breaks, start or
 * end with blanks, or name the protection section. BuildPackage must throw when an entry asks for
 * the cipher without a key.
 */
#include "package/PackageWriter.h"

#include <gtest/gtest.h>

#include "foundation/Utf8.h"

namespace orv {
namespace {

// Names the reader could not find again, or that would break the directory, are refused.
TEST(PackageWriter, RefusesNamesTheReaderCannotTellApart) {
  struct Case {
    const char* name;
    std::vector<std::u16string> names;
    bool accepted;
  };
  const Case cases[] = {
      {"plain", {u"Project.orv", u"C:\\a.jpg", u"a[1].jpg"}, true},
      {"case variants", {u"a.jpg", u"A.JPG"}, false},
      {"non-ASCII case variants", {u"\u00e9t\u00e9.jpg", u"\u00c9T\u00c9.jpg"}, false},
      {"bracket substitution", {u"a[1].jpg", u"a<1>.jpg"}, false},
      {"closing bracket", {u"b].jpg", u"B>.jpg"}, false},
      {"empty", {u""}, false},
      {"line feed", {u"a\nb"}, false},
      {"carriage return", {u"a\rb"}, false},
      {"leading blank", {u" a"}, false},
      {"trailing tab", {u"a\t"}, false},
      {"protection section", {u"$Protection$"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TPackInput> inputs;
    // Only the names vary; each input holds the content x with its other fields left empty.
    for (const std::u16string& name : c.names) inputs.push_back({name, {}, "x", {}});
    if (c.accepted) {
      EXPECT_NO_THROW(CheckPackageNames(inputs));
    } else {
      EXPECT_THROW(CheckPackageNames(inputs), EPackageWriteError);
    }
  }
}

TEST(PackageWriter, CipherNeedsAKey) {
  std::vector<TPackInput> inputs = {{u"a", {}, "x", TStorageMethod::Cipher}};
  EXPECT_THROW(BuildPackage(inputs, {}), EPackageWriteError);
}

}  // namespace
}  // namespace orv
