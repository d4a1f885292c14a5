/*
 * Tests how a show is opened from a package with OpenPackageLocator, or from a project on disk
 * with OpenProjectLocator, and what the resulting locator offers: the project's version, the
 * project itself, and an accessor through which OpenStream finds files. Packages are built in
 * memory with BuildPackage and written into temporary folders. Several tests install process-wide
 * settings (startup transformation, replace pair, source factory) and clear them again, so later
 * tests run without them.
 */
#include "package/ShowLocator.h"

#include <gtest/gtest.h>

#include "PackageTestFiles.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "package/MappedFileSource.h"
#include "package/PackageWriter.h"

namespace orv {
namespace {

using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

// Sizes the buffer from GetSize, so the stream is expected at its start, as freshly opened streams
// are here.
std::string ReadAll(TStream& stream) {
  std::string out(static_cast<size_t>(stream.GetSize()), '\0');
  stream.ReadExact(out.data(), out.size());
  return out;
}

// The tests expect the locator to follow the [FileMap] line from photo.bmp to photo.jpg, and the
// [RotationState] value 6 for photo.jpg, exactly as written.
const std::string kProject =
    "[Main]\r\nOrvVersion=6.2\r\n"
    "[FileMap]\r\n;\"C:\\src\\photo.bmp\"=\"C:\\conv\\photo.jpg\"\r\n"
    "[RotationState]\r\n;\"C:\\conv\\photo.jpg\"=6\r\n";

// A package with a project finds its files through the project's file map, turns pictures by its
// rotation map, and reports the project's version.
TEST(ShowLocator, PackageWithMaps) {
  TTempFolder folder("locator");
  const std::string path = folder.File("show.exe");
  WriteFile(path, BuildPackage({{u"Project.orv", {}, kProject, {}},
                                {u"C:\\conv\\photo.jpg", {}, "jpeg bytes", {}}},
                               {}, "MZ stub"));
  // Preset so the test sees a successful open clear it.
  TWideString error = u"stale";
  std::unique_ptr<TOrvShowLocator> locator = OpenPackageLocator(path, error);
  ASSERT_TRUE(locator) << WideToUTF8(error);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(locator->Version(), u"6.2");
  ASSERT_NE(locator->Project(), nullptr);
  // Asked for by the source name in different case, the map leads to the converted entry's bytes.
  TObjectPtr<TStream> stream = OpenStream(locator->Accessor(), u"c:\\SRC\\photo.bmp");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), "jpeg bytes");
  const TOrientationHook& hook = locator->Accessor().Source().OrientationHook();
  ASSERT_TRUE(hook);
  // Width and height go in by reference; the rotation value 6 must come back as QuarterTurn6.
  int32_t width = 4, height = 3;
  EXPECT_EQ(hook(u"C:\\conv\\photo.jpg", width, height), TPictureTurn::QuarterTurn6);
}

// Without a readable project a package gives "Executable SlideShow Open Error"; a file that is
// no package gives the reader's (empty) text.
TEST(ShowLocator, PackageFailures) {
  TTempFolder folder("locatorfail");
  struct Case {
    const char* name;
    std::string file;
    const char16_t* error;
  };
  // The first three are packages that lack a usable project; the last is no package at all, for
  // which the error text stays empty.
  const Case cases[] = {
      {"no project", BuildPackage({{u"other", {}, "x", {}}}, {}),
       u"Executable SlideShow Open Error"},
      {"empty project", BuildPackage({{u"Project.orv", {}, "", {}}}, {}),
       u"Executable SlideShow Open Error"},
      {"badly encoded project",
       BuildPackage({{u"Project.orv", {}, "\xEF\xBB\xBF[a]\xFF\xFE\r\n", {}}}, {}),
       u"Executable SlideShow Open Error"},
      {"not a package", "just some text", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("show.dat");
    WriteFile(path, c.file);
    // Reset each time so an untouched error would show.
    TWideString error = u"stale";
    EXPECT_FALSE(OpenPackageLocator(path, error));
    EXPECT_EQ(WideToUTF8(error), WideToUTF8(c.error));
  }
  TWideString error;
  // A missing file has its own message.
  EXPECT_FALSE(OpenPackageLocator(folder.File("missing.exe"), error));
  EXPECT_EQ(error, u"Slideshow File not Found");
}

// A project on disk reads its files relative to its own folder, whatever the current folder,
// with Windows separators and case differences.
TEST(ShowLocator, ProjectOnDisk) {
  TTempFolder folder("project");
  WriteFile(folder.File("show/Project.orv"), kProject + "[Other]\r\n");
  WriteFile(folder.File("show/Pictures/Beach.jpg"), "beach");
  std::unique_ptr<TOrvShowLocator> locator = OpenProjectLocator(folder.File("show/Project.orv"));
  ASSERT_TRUE(locator);
  EXPECT_EQ(locator->Version(), u"6.2");
  // A relative path with a backslash and different case still finds Pictures/Beach.jpg next to the
  // project.
  TObjectPtr<TStream> stream = OpenStream(locator->Accessor(), u"pictures\\BEACH.JPG");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), "beach");

  // A missing or empty project gives no locator.
  EXPECT_FALSE(OpenProjectLocator(folder.File("show/missing.orv")));
  WriteFile(folder.File("show/empty.orv"), "");
  EXPECT_FALSE(OpenProjectLocator(folder.File("show/empty.orv")));
}

// The startup window reads its project through the startup transformation, and only that name.
TEST(ShowLocator, StartupTransformationAppliesToTheStartupName) {
  TTempFolder folder("startup");
  const std::string path = folder.File("show.dat");
  WriteFile(path, BuildPackage({{u"Project.orv", {}, "[Main]\r\nOrvVersion=1\r\n", {}},
                                {u"other", {}, "other", {}}},
                               {}));
  // Replaces the whole project stream with different text, so the version shows whether the
  // transformation ran.
  SetStartupTransformation([](TStream&) {
    TObjectPtr<TStream> rewritten(new TMemoryStream);
    const std::string text = "[Main]\r\nOrvVersion=rewritten\r\n";
    rewritten->WriteExact(text.data(), text.size());
    rewritten->SetPosition(0);
    return rewritten;
  });
  TWideString error;
  TLocatorOptions options;
  options.startup = true;
  std::unique_ptr<TOrvShowLocator> startup = OpenPackageLocator(path, error, options);
  std::unique_ptr<TOrvShowLocator> plain = OpenPackageLocator(path, error);
  // Cleared before any assertion, so a failure cannot leave it installed for later tests.
  SetStartupTransformation(nullptr);
  ASSERT_TRUE(startup && plain);
  EXPECT_EQ(startup->Version(), u"rewritten");
  EXPECT_EQ(plain->Version(), u"1");
  // Other entries of the startup locator are read unchanged.
  EXPECT_EQ(ReadAll(*OpenStream(startup->Accessor(), u"other")), "other");
}

TEST(ShowLocator, ReplacePairOpensTheProjectInstead) {
  TTempFolder folder("replace");
  WriteFile(folder.File("Project.orv"), "[Main]\r\nOrvVersion=disk\r\n");
  // Registered as Show.EXE while show.exe is opened below, so the match is expected to ignore
  // case; no show.exe exists on disk.
  SetReplacePair(folder.File("Show.EXE"), folder.File("Project.orv"));
  TWideString error;
  std::unique_ptr<TOrvShowLocator> locator = OpenPackageLocator(folder.File("show.exe"), error);
  // The pair changes what is opened, not the resolved file name.
  EXPECT_EQ(ResolvePackageFile(folder.File("show.exe")), folder.File("show.exe"));
  ClearReplacePair();
  ASSERT_TRUE(locator);
  EXPECT_EQ(locator->Version(), u"disk");
  // Once the pair is cleared, the missing show.exe cannot be opened.
  EXPECT_FALSE(OpenPackageLocator(folder.File("show.exe"), error));
}

TEST(ShowLocator, PackageFileResolution) {
  TTempFolder folder("resolve");
  const std::string bundle = folder.File("Show.app");
  // An .app folder holding Contents/Resources/slideshow.dat resolves to that file; Empty.app holds
  // none.
  WriteFile(bundle + "/Contents/Resources/slideshow.dat", "x");
  std::filesystem::create_directories(folder.File("Empty.app"));
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {bundle, bundle + "/Contents/Resources/slideshow.dat"},
      {bundle + "/", bundle + "/Contents/Resources/slideshow.dat"},
      {folder.File("Empty.app"), folder.File("Empty.app")},  // no data file inside
      {folder.File("Show.APP"), folder.File("Show.APP")},    // extension compared as written
      {folder.File("show.exe"), folder.File("show.exe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ResolvePackageFile(c.path), c.expected);
  }
}

TEST(ShowLocator, ReadPackageVersion) {
  TTempFolder folder("version");
  TPackOptions options;
  options.version = "3.0.1";
  WriteFile(folder.File("good.dat"), BuildPackage({{u"Project.orv", {}, "x", {}}}, options));
  // Three stray bytes before a trailer: no package the reader can take a version from.
  WriteFile(folder.File("bad.dat"), "abc" + EncodeDataTrailer(1));
  TWideString version;
  EXPECT_TRUE(ReadPackageVersion(folder.File("good.dat"), version));
  EXPECT_EQ(version, u"3.0.1");
  EXPECT_FALSE(ReadPackageVersion(folder.File("bad.dat"), version));
  EXPECT_FALSE(ReadPackageVersion(folder.File("missing.dat"), version));
}

TEST(ShowLocator, SourceComesFromTheInstalledFactoryOnce) {
  TTempFolder folder("source");
  WriteFile(folder.File("Project.orv"), "[Main]\r\n");
  int made = 0;
  // Counts every call, so the test can check that GetSource asks the factory once and then keeps
  // returning the same object.
  SetShowSourceFactory([&](TFileAccessor&, TIniFile&) {
    ++made;
    return TObjectPtr<TCommonObject>(new TCommonObject);
  });
  std::unique_ptr<TOrvShowLocator> locator = OpenProjectLocator(folder.File("Project.orv"));
  ASSERT_TRUE(locator);
  TCommonObject* first = locator->GetSource();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(locator->GetSource(), first);
  EXPECT_EQ(made, 1);
  // Cleared again for the tests that follow.
  SetShowSourceFactory(nullptr);
}

}  // namespace
}  // namespace orv
