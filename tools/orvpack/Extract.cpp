/*
 * Extracts every entry of a package into a target folder while keeping each written file inside
 * it. Entry names are reduced by ExtractPathParts to safe relative parts, and two names that
 * reduce to the same path are reported instead of both being written. Folders are created and
 * entered one descriptor at a time with openat and O_NOFOLLOW, and leaf files are created
 * exclusively unless --force is given. Stored entries backed by a plain file are copied with
 * copy_file_range; everything else goes through CopyStream. A failing entry is reported and
 * skipped, and any failure makes the exit status 1.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ExtractPath.h"
#include "Options.h"
#include "PackageAccess.h"
#include "foundation/FileStream.h"
#include "foundation/Utf8.h"
#include "package/PartialStream.h"

namespace orv::orvpack {

namespace {

// Owns one file descriptor and closes it on destruction; it can be moved but not copied, and -1
// means none.
class TDescriptor {
 public:
  explicit TDescriptor(int fd = -1) : m_fd(fd) {}
  TDescriptor(TDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  // Swapping hands the old descriptor to the moved-from object, which closes it when it is
  // destroyed, as with the temporaries in OpenFolders and Extract.
  TDescriptor& operator=(TDescriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  ~TDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Get() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }

 private:
  int m_fd;
};

std::string ErrorText(int code) {
  return std::strerror(code);
}

// Opens (creating when missing) the folders of `parts` below `root`, one at a time and never
// through a symbolic link, so an entry can only ever land inside the target folder.
TDescriptor OpenFolders(int root, const std::vector<std::string>& parts, size_t count,
                        std::string& problem) {
  // Works on a duplicate of root so that replacing or destroying current never closes the caller's
  // descriptor; if the duplicate fails, mkdirat then fails with EBADF and that becomes the problem
  // text.
  TDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; i < count; ++i) {
    // An existing entry of that name is accepted here; the following openat rejects it when it is
    // not a real folder.
    if (::mkdirat(current.Get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      problem = "cannot create folder \"" + parts[i] + "\": " + ErrorText(errno);
      return TDescriptor();
    }
    TDescriptor next(
        ::openat(current.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) {
      problem = "\"" + parts[i] + "\" is not a folder (or is a symbolic link): " + ErrorText(errno);
      return TDescriptor();
    }
    // Moving in next closes the previous level's descriptor, so only one folder descriptor stays
    // open per step; with count 0 the duplicate of root is returned.
    current = std::move(next);
  }
  return current;
}

// Copies a stored entry file to file inside the kernel, as cp does, so that extraction runs at
// the speed of a plain copy. False when the file systems offer no such copy before anything was
// copied (the caller then copies through the entry stream); raises TToolError on a failure after.
bool KernelCopy(int in, int64_t offset, int64_t size, int out, const std::string& path) {
  // The input position is kept in position and advanced by the kernel, while the output uses and
  // advances the file's own offset, which is 0 for a freshly created or truncated file.
  loff_t position = offset;
  bool started = false;
  while (size > 0) {
    const ssize_t n = ::copy_file_range(in, &position, out, nullptr,
                                        static_cast<size_t>(std::min<int64_t>(size, 1 << 30)), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Falling back is allowed only while nothing has been copied yet, so the caller's stream
      // copy starts with an empty output file.
      if (!started && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                       errno == EOPNOTSUPP || errno == EBADF)) {
        return false;
      }
      throw TToolError{"cannot write \"" + path + "\": " + ErrorText(errno)};
    }
    // A return of 0 before size reaches zero means the package file ends before the entry's
    // recorded size.
    if (n == 0) throw TToolError{"\"" + path + "\": the package ends inside the entry"};
    started = true;
    size -= n;
  }
  return true;
}

// The package file under a stored entry's stream, when there is one to copy from directly.
const TFileStream* StoredEntryFile(TStream& stream, const std::optional<TEntryInfo>& entry) {
  // Only a stored entry whose stream is a TPartialStream over a TFileStream qualifies; any other
  // combination returns null and the caller copies through the stream.
  if (!entry || entry->method != TStorageMethod::Stored) return nullptr;
  const auto* part = dynamic_cast<const TPartialStream*>(&stream);
  return part != nullptr ? dynamic_cast<const TFileStream*>(&part->Inner()) : nullptr;
}

}  // namespace

int Extract(const TCommandLine& line) {
  if (line.arguments.size() != 2) throw TToolError{"extract needs PKG and DIR", 2};
  TOpenedPackage package = OpenPackage(line.arguments[0], line);
  const std::string& target = line.arguments[1];
  // An existing target folder is reused; an existing non-folder is caught by the open with
  // O_DIRECTORY below.
  if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
    throw TToolError{"cannot create " + target + ": " + ErrorText(errno)};
  }
  TDescriptor root(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.Valid()) throw TToolError{target + ": " + ErrorText(errno)};

  int failures = 0;
  auto report = [&](const std::string& name, const std::string& text) {
    std::fprintf(stderr, "orvpack: \"%s\": %s\n", name.c_str(), text.c_str());
    ++failures;
  };

  // Two entries that become one path are reported, never merged: the first one is written.
  std::map<std::string, std::string> claimed;
  for (const TWideString& wideName : package.reader->EntryNames()) {
    const std::string name = WideToUTF8(wideName);
    // Entry names are matched by the joined relative path with exact byte comparison, so "a\b.txt"
    // and "a/b.txt" both map to "a/b.txt" and the second is skipped.
    const std::vector<std::string> parts = ExtractPathParts(name);
    if (parts.empty()) {
      report(name, "names no file");
      continue;
    }
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    auto [it, added] = claimed.emplace(path, name);
    if (!added) {
      report(name, "would be written to \"" + path + "\" as \"" + it->second + "\" is; skipped");
      continue;
    }

    TObjectPtr<TStream> stream;
    try {
      stream = OpenEntryOrFail(package, wideName);
    } catch (const TToolError& error) {
      std::fprintf(stderr, "orvpack: %s\n", error.message.c_str());
      ++failures;
      continue;
    }
    std::string problem;
    // All parts but the last are folders; for a one-part name no folder is created and the target
    // folder itself is used.
    TDescriptor folder = OpenFolders(root.Get(), parts, parts.size() - 1, problem);
    if (!folder.Valid()) {
      report(name, problem);
      continue;
    }
    const char* leaf = parts.back().c_str();
    // O_EXCL makes creation fail on any existing name, a symbolic link included, so nothing is
    // ever written through a link at the leaf.
    TDescriptor file(
        ::openat(folder.Get(), leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.Valid() && errno == EEXIST) {
      if (!line.force) {
        report(name, "\"" + path + "\" exists; not overwritten (use --force)");
        continue;
      }
      // With --force the existing file is truncated and reused; O_NOFOLLOW makes this open fail
      // when the leaf is a symbolic link, and that failure is reported below.
      file = TDescriptor(::openat(folder.Get(), leaf, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!file.Valid()) {
      report(name, "cannot write \"" + path + "\": " + ErrorText(errno));
      continue;
    }
    try {
      const std::optional<TEntryInfo> entry = package.reader->FindEntry(wideName);
      if (const TFileStream* source = StoredEntryFile(*stream, entry)) {
        // A successful kernel copy finishes this entry, and continue skips the stream copy.
        if (KernelCopy(source->Handle(), entry->position, entry->size, file.Get(), path)) continue;
      }
      // The loop retries after EINTR and continues after short writes until the whole piece is
      // written.
      CopyStream(*stream, [&](const void* data, size_t count) {
        const char* p = static_cast<const char*>(data);
        while (count > 0) {
          const ssize_t n = ::write(file.Get(), p, count);
          if (n < 0) {
            if (errno == EINTR) continue;
            throw TToolError{"cannot write \"" + path + "\": " + ErrorText(errno)};
          }
          p += n;
          count -= static_cast<size_t>(n);
        }
      });
    } catch (const TToolError& error) {
      std::fprintf(stderr, "orvpack: %s\n", error.message.c_str());
      ++failures;
    } catch (const TCommonException& error) {
      report(name, error.Message());
    }
  }
  // Entries after a failure are still processed; the status only tells whether any of them failed.
  return failures == 0 ? 0 : 1;
}

}  // namespace orv::orvpack
