// The package format checked against an independent reader and writer (tests/package/py/orvpkg.py,
// written from the format alone): what one writes, the other must read to the same bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>

#include "PackageTestFiles.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

// Passed as --key to both the reference script and orvpack, so entries one side ciphers the other
// can undo; it holds only hex digits and needs no shell quoting.
constexpr char kKey[] = "00112233445566778899aabbccddeeff";

// Wraps text in single quotes for the shell that std::system runs. Each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'. Every path and name in these
// commands goes through it.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Built once. The script path is quoted because source folders may hold spaces, and the
// interpreter falls back to python3 on PATH when /usr/bin/python3 is absent.
const std::string& Python() {
  // The system interpreter starts much faster than a version manager's shim in front of it.
  static const std::string command =
      std::string(fs::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ") +
      Quote(std::string(ORV_SOURCE_DIR) + "/tests/package/py/orvpkg.py");
  return command;
}

const std::string& OrvPack() {
  static const std::string command = Quote(std::string(ORV_BINARY_DIR) + "/orvpack");
  return command;
}

// Runs a shell command; its standard error goes to `errors`. Returns the exit status.
int Shell(const std::string& command, const TTempFolder& folder, std::string* errors = nullptr) {
  // Standard error always goes to the same file in the folder and is overwritten on each call, so
  // errors holds only this command's messages.
  const std::string errorFile = folder.File("stderr.txt");
  const int status = std::system((command + " 2>" + Quote(errorFile)).c_str());
  if (errors != nullptr) *errors = ReadFile(errorFile);
  // std::system returns a wait status; a command ended by a signal gives -1, which no test
  // mistakes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& command, const TTempFolder& folder) {
  const std::string outFile = folder.File("stdout.txt");
  // A nonzero exit records a failure naming the command but still returns what was written, so the
  // caller's comparison also runs.
  EXPECT_EQ(Shell(command + " >" + Quote(outFile), folder), 0) << command;
  return ReadFile(outFile);
}

// Relative path -> content of every file under `root`.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // A folder that extraction never made gives an empty map, so the comparison shows every missing
  // file instead of the iterator throwing.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // Keys use '/' separators whatever the platform, matching expected keys such as
      // C/pics/a<1>.jpg; empty folders add nothing.
      files[entry.path().lexically_relative(root).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

std::string Bytes(size_t size, unsigned seed) {
  std::string out(size, '\0');
  // Deterministic: the seed is scrambled once, then each byte takes the top eight bits of a linear
  // congruential step. Equal size and seed give equal bytes, so expected content is rebuilt rather
  // than stored.
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

class PackageRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing orvpack is a failure, since the build should have made it, while a missing
    // interpreter only skips.
    if (!fs::exists(std::string(ORV_BINARY_DIR) + "/orvpack")) {
      GTEST_FAIL() << "orvpack is not built in " << ORV_BINARY_DIR;
    }
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  }
};

// Entries as the player's packages name them, and where extraction puts them.
struct TSample {
  const char* name;
  // The relative path extraction must produce from name. In these samples the drive colon goes,
  // backslashes become '/', brackets become angle brackets, and '.' and '..' segments vanish.
  const char* extracted;
  std::string bytes;
};

std::vector<TSample> Samples() {
  return {
      {"Project.orv", "Project.orv", "[Main]\r\nOrvVersion=2\r\n"},
      {"C:\\pics\\a[1].jpg", "C/pics/a<1>.jpg", Bytes(50000, 1)},
      {"C:\\music\\song.mp3", "C/music/song.mp3", Bytes(9000, 2)},
      {"..\\up\\.\\empty.txt", "up/empty.txt", ""},
  };
}

// Packages the reference writer makes, in both layouts and with each method, extract through
// orvpack to exactly the bytes that went in, and list the same through both readers. Every package
// mixes the three methods, and two rotations give every entry more than one.
TEST_F(PackageRoundTrip, ReferencePackagesExtractThroughOrvPack) {
  TTempFolder folder("py2orv");
  std::string entries;
  std::map<std::string, std::string> expected;
  const std::vector<TSample> samples = Samples();
  for (size_t i = 0; i < samples.size(); ++i) {
    const TSample& sample = samples[i];
    const std::string source = folder.File("src" + std::to_string(i));
    WriteFile(source, sample.bytes);
    expected[sample.extracted] = sample.bytes;
    // A placeholder mark M<i> stands where each entry's method goes, e.g. " --entry M0
    // 'Project.orv' '<folder>/src0'"; it is replaced per rotation below.
    entries += " --entry M" + std::to_string(i) + " " + Quote(sample.name) + " " + Quote(source);
  }
  // 777 bytes put in front of the package in the program layouts.
  WriteFile(folder.File("stub"), Bytes(777, 3));

  struct Case {
    const char* name;
    std::string packOptions;
    std::string relocate;  // reference "relocate" options applied after packing
  };
  // The relocate cases shift the package data against its start after packing. Relative positions
  // must survive a stub grown or cut, absolute ones only a grown stub; the next test covers the
  // cut.
  const Case cases[] = {
      {"data file", "", ""},
      {"program file", "--layout program --stub " + Quote(folder.File("stub")), ""},
      {"relative positions, stub grown", "--layout program --stub " + Quote(folder.File("stub")),
       "--prepend 1000"},
      {"relative positions, stub cut", "--layout program --stub " + Quote(folder.File("stub")),
       "--cut 500"},
      {"absolute positions, stub grown",
       "--layout program --positions absolute --stub " + Quote(folder.File("stub")),
       "--prepend 321"},
      {"no strucpos", "--no-strucpos", ""},
  };
  for (const Case& c : cases) {
    for (size_t rotation : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + ", rotation " + std::to_string(rotation));
      std::string list = entries;
      for (size_t i = 0; i < samples.size(); ++i) {
        const std::string mark = " M" + std::to_string(i) + " ";
        // The method is (i + rotation) % 3. Rotation 0 gives 0,1,2,0 for the four samples and
        // rotation 1 gives 1,2,0,1, so each entry meets two methods and each package all three.
        list.replace(list.find(mark), mark.size(), " " + std::to_string((i + rotation) % 3) + " ");
      }
      const std::string package = folder.File("p.pkg");
      // The version holds a space, so it is quoted for the shell.
      ASSERT_EQ(Shell(Python() + " pack " + Quote(package) + " --version 'v 1' --key " + kKey +
                          " " + c.packOptions + list,
                      folder),
                0);
      if (!c.relocate.empty()) {
        // Relocation rewrites the package in place, input and output being the same path.
        ASSERT_EQ(Shell(Python() + " relocate " + Quote(package) + " " + Quote(package) + " " +
                            c.relocate,
                        folder),
                  0);
      }
      // Clears the last extraction so its files cannot make this one look complete.
      fs::remove_all(folder.File("orv"));
      std::string errors;
      EXPECT_EQ(Shell(OrvPack() + " extract " + Quote(package) + " " + Quote(folder.File("orv")) +
                          " --key " + kKey,
                      folder, &errors),
                0)
          << errors;
      // Exact map equality: a file missing, extra or differing in one byte fails.
      EXPECT_EQ(Tree(folder.File("orv")), expected);
      if (rotation == 0) {
        EXPECT_EQ(Output(OrvPack() + " list " + Quote(package), folder),
                  Output(Python() + " list " + Quote(package), folder));
      }
    }
  }
}

// A package whose positions were recorded as absolute cannot survive losing stub bytes: the
// recorded directory position then lies beyond the found one.
TEST_F(PackageRoundTrip, AbsolutePositionsWithAShortenedStubAreDamaged) {
  TTempFolder folder("shortened");
  // With a 600-byte stub, cutting 100 bytes leaves every recorded absolute position 100 bytes too
  // far.
  WriteFile(folder.File("stub"), Bytes(600, 4));
  WriteFile(folder.File("project"), "[Main]\r\n");
  const std::string package = folder.File("p.exe");
  ASSERT_EQ(
      Shell(Python() + " pack " + Quote(package) +
                " --layout program --positions absolute --stub " + Quote(folder.File("stub")) +
                " --entry 0 Project.orv " + Quote(folder.File("project")),
            folder),
      0);
  ASSERT_EQ(
      Shell(Python() + " relocate " + Quote(package) + " " + Quote(package) + " --cut 100", folder),
      0);
  std::string errors;
  // Listing must fail and report the file as damaged instead of reading wrong data.
  EXPECT_NE(Shell(OrvPack() + " list " + Quote(package), folder, &errors), 0);
  EXPECT_NE(errors.find("Slide-show File Damaged"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(folder.File("out")));
}

// Packages orvpack writes read to the same bytes through the reference reader.
TEST_F(PackageRoundTrip, OrvPackPackagesReadThroughTheReference) {
  TTempFolder folder("orv2py");
  const fs::path show = folder.Path() / "show";
  WriteFile((show / "Project.orv").string(), "[Main]\r\n");
  // Brackets in the on-disk name come back as angle brackets in the expected tree.
  WriteFile((show / "Pictures" / "b[2].bin").string(), Bytes(200000, 5));
  WriteFile((show / "Pictures" / "empty").string(), "");
  // Added through a NAME=path argument below. Its name holds '=' too, and the expected
  // D/x=y/extra.jpg keeps that '=' in the name.
  WriteFile(folder.File("extra"), Bytes(3000, 6));
  WriteFile(folder.File("stub"), Bytes(4096, 7));
  const std::map<std::string, std::string> expected = {
      {"Project.orv", "[Main]\r\n"},
      {"Pictures/b<2>.bin", Bytes(200000, 5)},
      {"Pictures/empty", ""},
      {"D/x=y/extra.jpg", Bytes(3000, 6)},
  };
  // An empty layout string packs a data file; " --stub " plus the 4096-byte stub packs a program
  // file.
  for (const char* layout : {"", " --stub "}) {
    for (const char* method : {"stored", "deflate", "cipher"}) {
      SCOPED_TRACE(std::string(method) + (*layout ? ", program file" : ", data file"));
      const std::string package = folder.File("p.pkg");
      std::string errors;
      ASSERT_EQ(Shell(OrvPack() + " pack " + Quote(show.string()) + " -o " + Quote(package) +
                          " --method " + method + " --key " + kKey + " --version 3" +
                          (*layout ? std::string(layout) + Quote(folder.File("stub")) : "") + " " +
                          Quote("D:\\x=y\\extra.jpg=" + folder.File("extra")),
                      folder, &errors),
                0)
          << errors;
      fs::remove_all(folder.File("ref"));
      ASSERT_EQ(Shell(Python() + " extract " + Quote(package) + " " + Quote(folder.File("ref")) +
                          " --key " + kKey,
                      folder, &errors),
                0)
          << errors;
      EXPECT_EQ(Tree(folder.File("ref")), expected);
      // For a program file the base and the relocation delta both equal the 4096-byte stub; for a
      // data file both are 0.
      const std::string info = Output(OrvPack() + " info " + Quote(package), folder);
      EXPECT_NE(info.find(*layout ? "layout: program file\npackage base: 4096\n"
                                  : "layout: data file\npackage base: 0\n"),
                std::string::npos)
          << info;
      EXPECT_NE(
          info.find("relocation delta: " + std::string(*layout ? "4096" : "0") + "\nversion: 3\n"),
          std::string::npos)
          << info;
      if (*layout) {
        EXPECT_EQ(ReadFile(package).substr(0, 4096), Bytes(4096, 7));
        EXPECT_TRUE((fs::status(package).permissions() & fs::perms::owner_exec) != fs::perms::none);
      }
    }
  }
}

// orvpack refuses what the reader could not read back, and never overwrites what the user has.
TEST_F(PackageRoundTrip, OrvPackRefusalsAndSafeExtraction) {
  TTempFolder folder("refuse");
  const fs::path show = folder.Path() / "show";
  WriteFile((show / "Project.orv").string(), "[Main]\r\n");
  WriteFile((show / "a.jpg").string(), "lower");
  const std::string package = folder.File("p.pkg");
  std::string errors;

  struct Refusal {
    const char* name;
    std::string arguments;
  };
  // Each pack adds entries after the show folder. A.JPG meets the folder's a.jpg by case, x[1] and
  // x<1> meet after bracket substitution, and the last gives the cipher a key that is not hex.
  const Refusal refusals[] = {
      {"case collision", Quote("A.JPG=" + (show / "a.jpg").string())},
      {"bracket collision", Quote("x[1]=" + (show / "a.jpg").string()) + " " +
                                Quote("x<1>=" + (show / "a.jpg").string())},
      {"protection section", Quote("$protection$=" + (show / "a.jpg").string())},
      {"cipher without key", "--method cipher --key nothex"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // ORV_PACKAGE_KEY is unset for these runs, so the result depends only on the arguments shown.
    EXPECT_NE(Shell("env -u ORV_PACKAGE_KEY " + OrvPack() + " pack " + Quote(show.string()) +
                        " -o " + Quote(package) + " " + r.arguments,
                    folder, &errors),
              0);
    EXPECT_FALSE(fs::exists(package));
  }
  // Without Project.orv the folder cannot be packed, and the error must name the missing file.
  fs::remove(show / "Project.orv");
  EXPECT_NE(
      Shell(OrvPack() + " pack " + Quote(show.string()) + " -o " + Quote(package), folder, &errors),
      0);
  EXPECT_NE(errors.find("Project.orv"), std::string::npos) << errors;
  WriteFile((show / "Project.orv").string(), "[Main]\r\n");

  // Extraction: an existing file stays, entries that meet at one path are reported, and a
  // symbolic link inside the target is never followed.
  ASSERT_EQ(Shell(OrvPack() + " pack " + Quote(show.string()) + " -o " + Quote(package) + " " +
                      Quote("C:\\dup=" + (show / "a.jpg").string()) + " " +
                      Quote("C\\dup=" + (show / "a.jpg").string()) + " " +
                      Quote("link\\escape=" + (show / "a.jpg").string()),
                  folder, &errors),
            0)
      << errors;
  // The package above adds C:\dup and C\dup, which both extract to C/dup, and link\escape, which
  // lands under the link made below.
  const fs::path out = folder.Path() / "out";
  const fs::path outside = folder.Path() / "outside";
  fs::create_directories(out);
  fs::create_directories(outside);
  // A file the user already has, with content differing from the packaged a.jpg.
  WriteFile((out / "a.jpg").string(), "mine");
  // out/link points outside the target, so following it would write link/escape into outside.
  fs::create_directory_symlink(outside, out / "link");
  EXPECT_NE(
      Shell(OrvPack() + " extract " + Quote(package) + " " + Quote(out.string()), folder, &errors),
      0);
  EXPECT_EQ(ReadFile((out / "a.jpg").string()), "mine");
  EXPECT_EQ(ReadFile((out / "Project.orv").string()), "[Main]\r\n");
  EXPECT_EQ(ReadFile((out / "C" / "dup").string()), "lower");
  // The error names C\dup, the later of the two entries that meet at C/dup.
  EXPECT_NE(errors.find("C\\dup"), std::string::npos) << errors;
  EXPECT_TRUE(fs::is_empty(outside));

  // --force lets extraction replace a.jpg but does not make it follow the link.
  EXPECT_NE(Shell(OrvPack() + " extract " + Quote(package) + " " + Quote(out.string()) + " --force",
                  folder, &errors),
            0);  // the link is still refused
  EXPECT_EQ(ReadFile((out / "a.jpg").string()), "lower");
  EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
}  // namespace orv
