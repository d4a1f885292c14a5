/*
 * Implements the pack, list, info and cat commands of orvpack on top of the package writer and
 * reader. Pack gathers the regular files of a folder plus any NAME=PATH extras into TPackInput
 * records, gives them all one storage method, and passes them with TPackOptions to WritePackage.
 * List, Info and Cat open a package through OpenPackage, which also applies the key setting, then
 * write text or raw entry bytes to standard output through WriteAll. Usage faults raise TToolError
 * with exit status 2; other failures use its default status.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Options.h"
#include "PackageAccess.h"
#include "foundation/CaseFold.h"
#include "foundation/Utf8.h"
#include "package/PackageWriter.h"

namespace orv::orvpack {

namespace fs = std::filesystem;

namespace {

// Matches the --method text exactly and case-sensitively, so "Deflate" is refused with exit status
// 2.
TStorageMethod MethodOf(const std::string& text) {
  if (text == "stored") return TStorageMethod::Stored;
  if (text == "deflate") return TStorageMethod::Deflate;
  if (text == "cipher") return TStorageMethod::Cipher;
  throw TToolError{"unknown storage method \"" + text + "\" (stored, deflate or cipher)", 2};
}

// When the absolute path cannot be formed, the given path is normalized as it stands, so the
// result is still comparable with other results of Normal.
std::string Normal(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return (error ? path : absolute).lexically_normal().string();
}

// Every regular file under `dir`, named by its path relative to `dir` with "\" separators, in
// name order. Symbolic links are not followed, so nothing outside `dir` is packed.
std::vector<TPackInput> CollectFiles(const fs::path& dir, const std::string& skipPath) {
  std::vector<TPackInput> inputs;
  std::error_code error;
  fs::recursive_directory_iterator it(dir, error), end;
  if (error) throw TToolError{dir.string() + ": " + error.message()};
  for (; it != end; it.increment(error)) {
    if (error) throw TToolError{dir.string() + ": " + error.message()};
    // is_regular_file follows a link to a file, so the separate is_symlink test is what keeps
    // linked files out.
    if (!it->is_regular_file() || it->is_symlink()) continue;
    // Skips the output package when it is written inside the folder being packed, so it never
    // packs itself; both sides go through Normal so equal paths compare equal.
    if (Normal(it->path()) == skipPath) continue;
    const std::string relative = it->path().lexically_relative(dir).generic_string();
    TPackInput input;
    try {
      input.name = UTF8ToWide(relative);
    } catch (const EInvalidUTF8Char&) {
      throw TToolError{"file name is not valid UTF-8: " + it->path().string()};
    }
    // generic_string gives "/" separators, so "sub/a.txt" becomes the entry name "sub\a.txt".
    std::replace(input.name.begin(), input.name.end(), u'/', u'\\');
    input.sourcePath = it->path().string();
    inputs.push_back(std::move(input));
  }
  // Sorting by the UTF-16 name makes the entry order independent of the order the directory walk
  // returns.
  std::sort(inputs.begin(), inputs.end(),
            [](const TPackInput& a, const TPackInput& b) { return a.name < b.name; });
  return inputs;
}

// Stored, and any value outside the three cases, is printed as "stored".
const char* MethodWord(TStorageMethod method) {
  switch (method) {
    case TStorageMethod::Deflate:
      return "deflate";
    case TStorageMethod::Cipher:
      return "cipher";
    case TStorageMethod::Stored:
      break;
  }
  return "stored";
}

// write may take fewer bytes than asked, so the loop advances past what it wrote and retries after
// EINTR until every byte is out.
void WriteAll(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TToolError{std::string("write failed: ") + std::strerror(errno)};
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
}

}  // namespace

int Pack(const TCommandLine& line) {
  if (line.arguments.empty()) throw TToolError{"pack needs a folder", 2};
  if (line.output.empty()) throw TToolError{"pack needs -o OUT", 2};
  const fs::path dir = line.arguments[0];
  std::error_code error;
  if (!fs::is_directory(dir, error)) throw TToolError{dir.string() + " is not a folder", 2};

  TPackOptions options;
  options.version = line.version;
  if (options.version.find_first_of("\r\n") != std::string::npos) {
    throw TToolError{"the version text holds a line break", 2};
  }
  // A --stub selects the program-file layout; without one the default layout of TPackOptions is
  // kept.
  if (!line.stub.empty()) {
    options.layout = TPackageLayout::ProgramFile;
    options.stubPath = line.stub;
  }
  const TStorageMethod method = MethodOf(line.method);
  // A key is only looked up for the cipher method; for the other methods a broken --key is never
  // parsed here.
  if (method == TStorageMethod::Cipher) {
    const TPackageKeySetting key = KeySetting(line);
    if (!key.key) throw TToolError{"cannot encipher: " + key.problem, 2};
    options.key = key.key;
  }
  options.note = [](const std::string& text) {
    std::fprintf(stderr, "orvpack: %s\n", text.c_str());
  };

  // The output path goes through Normal as well, so CollectFiles can recognize it among the walked
  // files.
  std::vector<TPackInput> inputs = CollectFiles(dir, Normal(line.output));
  // Both sides are lowercased, so a folder file named "project.ORV" satisfies the check.
  const bool hasProject = std::any_of(inputs.begin(), inputs.end(), [](const TPackInput& input) {
    return LowerCase(input.name) == LowerCase(kProjectEntryName);
  });
  if (!hasProject) throw TToolError{dir.string() + " holds no Project.orv"};
  // Extra arguments are appended after the sorted folder files in command-line order;
  // "docs\x=1.txt=/tmp/f" becomes the entry "docs\x=1.txt" read from "/tmp/f".
  for (size_t i = 1; i < line.arguments.size(); ++i) {
    const std::string& pair = line.arguments[i];
    // Names are Windows paths and may hold "="; the path is what follows the last one.
    const size_t equals = pair.rfind('=');
    if (equals == std::string::npos) throw TToolError{"expected NAME=PATH, got " + pair, 2};
    TPackInput input;
    try {
      input.name = UTF8ToWide(pair.substr(0, equals));
    } catch (const EInvalidUTF8Char&) {
      throw TToolError{"entry name is not valid UTF-8: " + pair};
    }
    input.sourcePath = pair.substr(equals + 1);
    if (!fs::is_regular_file(input.sourcePath, error)) {
      throw TToolError{input.sourcePath + " is not a file"};
    }
    inputs.push_back(std::move(input));
  }
  // Every input, extras included, gets the one method from --method.
  for (TPackInput& input : inputs) input.method = method;

  try {
    WritePackage(line.output, inputs, options);
  } catch (const EPackageWriteError& e) {
    throw TToolError{e.Message()};
  }
  // Program files get execute permission for owner, group and others added to whatever permissions
  // they already have.
  if (options.layout == TPackageLayout::ProgramFile) {
    fs::permissions(line.output,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
  }
  return 0;
}

int List(const TCommandLine& line) {
  if (line.arguments.size() != 1) throw TToolError{"list needs PKG", 2};
  TOpenedPackage package = OpenPackage(line.arguments[0], line);
  std::string out;
  // Each line reads "method size name", for example "deflate 1234 Project.orv"; a name that
  // FindEntry cannot resolve prints "? ?" in place of method and size.
  for (const TWideString& name : package.reader->EntryNames()) {
    const std::optional<TEntryInfo> entry = package.reader->FindEntry(name);
    if (entry) {
      out += std::string(MethodWord(entry->method)) + " " + std::to_string(entry->size) + " ";
    } else {
      out += "? ? ";
    }
    out += WideToUTF8(name) + "\n";
  }
  WriteAll(1, out.data(), out.size());
  return 0;
}

int Info(const TCommandLine& line) {
  if (line.arguments.size() != 1) throw TToolError{"info needs PKG", 2};
  TOpenedPackage package = OpenPackage(line.arguments[0], line);
  const TOrvUnpack& reader = *package.reader;
  const TPackageTrailer& trailer = reader.Trailer();
  std::string out;
  out += std::string("layout: ") +
         (trailer.layout == TPackageLayout::DataFile ? "data file" : "program file") + "\n";
  out += "package base: " + std::to_string(trailer.base) + "\n";
  out += "directory position: " + std::to_string(trailer.directoryPos) + "\n";
  out += "relocation delta: " + std::to_string(reader.RelocationDelta()) + "\n";
  out += "version: " + WideToUTF8(reader.PackageVersion()) + "\n";
  WriteAll(1, out.data(), out.size());
  return 0;
}

// The entry's bytes go unchanged to standard output in pieces of at most CopyStream's buffer size.
int Cat(const TCommandLine& line) {
  if (line.arguments.size() != 2) throw TToolError{"cat needs PKG and NAME", 2};
  TOpenedPackage package = OpenPackage(line.arguments[0], line);
  TWideString name;
  try {
    name = UTF8ToWide(line.arguments[1]);
  } catch (const EInvalidUTF8Char&) {
    throw TToolError{"entry name is not valid UTF-8", 2};
  }
  TObjectPtr<TStream> stream = OpenEntryOrFail(package, name);
  CopyStream(*stream, [](const void* data, size_t count) { WriteAll(1, data, count); });
  return 0;
}

}  // namespace orv::orvpack
