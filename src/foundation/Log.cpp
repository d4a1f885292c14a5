/*
 * Implements the log family. TLog builds each line from the prefix, the optional thread and time
 * tags and the text, then passes it to the write target or WriteRaw. The typed Write* helpers
 * format their values into one line through WriteLine, which funnels into WriteLines: the single
 * point that TExclLog locks. TStreamLog appends CR LF lines to a stream. TMemLog collects lines in
 * a memory stream and saves them through CreateLogFile when closed, while TFileLog writes straight
 * to a file from CreateLogFile. The global log sits in an atomic pointer, read by GlobalLog and
 * swapped by SetGlobalLog, with a never-freed plain TLog behind it.
 */
#include "foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "foundation/ErrorTrace.h"
#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "foundation/Utf8.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace orv {

namespace {

// These 64-character rules frame the start and stop banners.
const std::string kEqualsRule(64, '=');
const std::string kDashRule(64, '-');

// A stream over a file descriptor the log created itself (close-on-exec, no symbolic link
// followed), so the log controls how its file is opened.
class TLogFileStream : public TStream {
 public:
  // Takes over the descriptor; the destructor closes it.
  explicit TLogFileStream(int fd) : m_fd(fd) {}
  ~TLogFileStream() override {
    if (m_fd >= 0) close(m_fd);
  }
  ORV_CLASS_NAME(TLogFileStream)

  int64_t GetPosition() const override { return lseek(m_fd, 0, SEEK_CUR); }
  void SetPosition(int64_t position) override {
    // A failed seek throws; TStreamLog::WriteRaw catches every exception, so the throw never
    // leaves a log write.
    if (lseek(m_fd, position, SEEK_SET) < 0) throw EStreamSeekError();
  }
  int64_t GetSize() const override {
    struct stat info {};
    // Returns -1 when fstat fails. WriteRaw then sees a size other than 0 and writes no byte order
    // mark.
    return fstat(m_fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  }
  void SetSize(int64_t size) override {
    if (ftruncate(m_fd, size) != 0) throw EStreamWriteError();
  }
  size_t Read(void* buffer, size_t count) override {
    ssize_t n = read(m_fd, buffer, count);
    // Errors and end of file both come back as 0 bytes read.
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t Write(const void* buffer, size_t count) override {
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    // write may take fewer bytes than asked, so this loops. It retries on EINTR and stops on any
    // other error or a zero return, so the result can be less than count.
    while (done < count) {
      ssize_t n = write(m_fd, bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int m_fd;
};

int OpenNoFollow(const std::string& path) {
  // O_TRUNC empties an existing file, and O_NOFOLLOW makes the open fail when the final component
  // is a symbolic link. The 0644 mode is further narrowed by the process umask.
  return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool FolderRefused(int error) {
  // Only these errors, which mean the folder refuses the file, send CreateLogFile to the
  // state-directory fallback.
  return error == EACCES || error == EPERM || error == EROFS;
}

// Holds the global log. The plain fallback log is never destroyed, so reports made while static
// objects are torn down still find a log.
struct TGlobalLogHolder {
  std::atomic<TLog*> current{nullptr};
  std::unique_ptr<TLog> owned;
  // During static teardown the pointer is cleared first, so GlobalLog falls back to NullLog before
  // the owned log is freed.
  ~TGlobalLogHolder() {
    current.store(nullptr, std::memory_order_release);
    owned.reset();
  }
};

TGlobalLogHolder& Holder() {
  static TGlobalLogHolder holder;
  return holder;
}

TLog& NullLog() {
  // Heap-allocated and never deleted, so it outlives the static holder.
  static TLog* log = new TLog();  // never freed, see TGlobalLogHolder
  return *log;
}

}  // namespace

// --- TLog -------------------------------------------------------------------------------------

void TLog::WriteRaw(std::string_view) {}

uint32_t TLog::CurrentThreadId() const {
  return platform::CurrentThreadId();
}

uint64_t TLog::MillisecondsSinceStart() const {
  return platform::MonotonicMs() - platform::ProgramStartMs();
}

uint64_t TLog::GetTick() {
  return platform::MonotonicMs();
}

std::string TLog::BuildLine(std::string_view text, bool withFlags) const {
  std::string line = m_prefix;
  if (withFlags && m_threadPrefix) {
    char buffer[24];
    // %04X pads to at least four hex digits: thread id 0x1A gives "#001A ". The 24-byte buffer is
    // enough for all eight digits of a 32-bit id.
    std::snprintf(buffer, sizeof buffer, "#%04" PRIX32 " ", CurrentThreadId());
    line += buffer;
  }
  if (withFlags && m_timePrefix) {
    line += '[';
    line += std::to_string(MillisecondsSinceStart());
    line += "] ";
  }
  line += text;
  return line;
}

void TLog::WriteLines(std::span<const std::string> texts, bool withFlags) {
  for (const std::string& text : texts) {
    std::string line = BuildLine(text, withFlags);
    // With no target set, lines go to WriteRaw. The base class takes no lock here; TExclLog's
    // override supplies one.
    if (m_target)
      m_target(line);
    else
      WriteRaw(line);
  }
}

void TLog::WriteLine(std::string_view text) {
  std::string line(text);
  // Wrapping the single line in a one-element span sends it down the same path, and under the same
  // lock, as the banners.
  WriteLines(std::span<const std::string>(&line, 1), true);
}

void TLog::WriteLine(std::u16string_view text) {
  WriteLine(std::string_view(WideToUTF8(text)));
}

void TLog::WriteInt(std::string_view prefix, int64_t value, std::string_view suffix) {
  WriteLine(std::string(prefix) + std::to_string(value) + std::string(suffix));
}

std::string TLog::FormatReal(double value) {
  char buffer[400];
  // Example: 2.5 prints as "2.5000000000000000" and is trimmed to "2.5"; 3.0 becomes "3". The
  // large buffer leaves room for the integer digits of a very large double.
  std::snprintf(buffer, sizeof buffer, "%.16f", value);
  std::string text = buffer;
  // Only text containing a point is trimmed, so forms without one, such as "inf" or "nan", pass
  // through unchanged.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

void TLog::WriteReal(std::string_view prefix, double value, std::string_view suffix) {
  WriteLine(std::string(prefix) + FormatReal(value) + std::string(suffix));
}

void TLog::WriteReals(std::string_view prefix, std::span<const double> values,
                      std::string_view suffix) {
  std::string line(prefix);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ", ";
    line += FormatReal(values[i]);
  }
  line += suffix;
  WriteLine(std::string_view(line));
}

void TLog::WriteInts(std::string_view prefix, std::span<const int64_t> values,
                     std::string_view suffix) {
  std::string line(prefix);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ", ";
    line += std::to_string(values[i]);
  }
  line += suffix;
  WriteLine(std::string_view(line));
}

void TLog::WritePoint(std::string_view prefix, int32_t x, int32_t y, std::string_view suffix) {
  WriteLine(std::string(prefix) + std::to_string(x) + ", " + std::to_string(y) +
            std::string(suffix));
}

void TLog::WriteBool(std::string_view prefix, bool value, std::string_view suffix) {
  WriteLine(std::string(prefix) + (value ? "True" : "False") + std::string(suffix));
}

void TLog::WriteElapsed(std::string_view prefix, uint64_t startTick, std::string_view suffix) {
  uint64_t now = GetTick();
  // A start tick later than now is reported as 0 instead of wrapping around as an unsigned value.
  WriteInt(prefix, static_cast<int64_t>(now >= startTick ? now - startTick : 0), suffix);
}

std::string TLog::FormatTime(int64_t epochMs) {
  // Division truncates toward zero, so for times before the epoch the millisecond part is negative
  // and borrows a second: -1500 ms gives seconds -1 and millis -500, then millis 500 and seconds
  // -2.
  time_t seconds = static_cast<time_t>(epochMs / 1000);
  int millis = static_cast<int>(epochMs % 1000);
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  struct tm local {};
  localtime_r(&seconds, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d,%03d", local.tm_mday,
                local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                millis);
  return buffer;
}

void TLog::WriteStartBanner() {
  // Passing withFlags false makes the banners skip the thread and time tags but keep the prefix.
  const std::string lines[] = {"", kEqualsRule, "Program : " + ModuleFileName(),
                               "started : " + FormatTime(platform::ProgramStartWallMs()),
                               kEqualsRule};
  WriteLines(lines, false);
}

void TLog::WriteStopBanner() {
  // The work time is measured on the monotonic clock, so changes to the wall clock do not affect
  // it.
  uint64_t workMs = platform::MonotonicMs() - platform::ProgramStartMs();
  const std::string lines[] = {"", kDashRule,
                               "Program stoped : " + FormatTime(platform::WallClockMs()) +
                                   " (work time : " + std::to_string(workMs) + " ms)",
                               kDashRule};
  WriteLines(lines, false);
}

// --- TExclLog ---------------------------------------------------------------------------------

void TExclLog::WriteLines(std::span<const std::string> texts, bool withFlags) {
  // The lock is held across all lines of the call, so lines from other threads cannot interleave
  // with a banner.
  std::lock_guard<std::mutex> guard(m_lock);
  TLog::WriteLines(texts, withFlags);
}

// --- TStreamLog -------------------------------------------------------------------------------

TStreamLog::~TStreamLog() {
  DropStream();
}

void TStreamLog::DropStream() noexcept {
  // Both members are cleared before any freeing. A stream that was not owned is only forgotten.
  TStream* stream = std::exchange(m_stream, nullptr);
  bool owned = std::exchange(m_ownsStream, false);
  if (stream != nullptr && owned) TObjectFree()(stream);
}

void TStreamLog::SetStream(TStream* stream, bool owns) {
  DropStream();
  m_stream = stream;
  m_ownsStream = owns;
}

void TStreamLog::CloseStream() {
  DropStream();
}

void TStreamLog::WriteRaw(std::string_view line) {
  if (m_stream == nullptr) return;
  try {
    // The byte order mark goes in only when the reported size is exactly 0.
    if (m_stream->GetSize() == 0) {
      static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
      m_stream->Write(kBom, sizeof kBom);
    }
    std::string bytes(line);
    bytes += "\r\n";
    m_stream->Write(bytes.data(), bytes.size());
  } catch (...) {
    // A full disk or a broken stream must not stop the program.
  }
}

// --- TMemLog ----------------------------------------------------------------------------------

TMemLog::TMemLog(bool save, std::string fileName) {
  // Without the save flag m_fileName stays empty, so SaveAndClose saves nothing.
  if (save) m_fileName = fileName.empty() ? DefaultLogFileName() : std::move(fileName);
  SetStream(new TMemoryStream(), true);
}

TMemLog::~TMemLog() {
  SaveAndClose();
}

void TMemLog::CloseStream() {
  SaveAndClose();
}

void TMemLog::SaveAndClose() noexcept {
  // The name is taken out first, so a second call (CloseStream and later the destructor) saves
  // nothing again.
  std::string fileName = std::exchange(m_fileName, std::string());
  auto* memory = dynamic_cast<TMemoryStream*>(Stream());
  if (!fileName.empty() && memory != nullptr && memory->GetSize() > 0) {
    std::string usedPath;
    // If CreateLogFile returns -1, nothing is saved. A short write is not checked, and the
    // descriptor is closed when `file` goes out of scope.
    int fd = CreateLogFile(fileName, &usedPath);
    if (fd >= 0) {
      TLogFileStream file(fd);
      file.Write(memory->Memory(), static_cast<size_t>(memory->GetSize()));
    }
  }
  // Calls DropStream rather than the virtual CloseStream, because this also runs from the
  // destructor. It frees the owned memory stream.
  DropStream();
}

// --- TFileLog ---------------------------------------------------------------------------------

TFileLog::TFileLog(std::string fileName) {
  if (fileName.empty()) fileName = DefaultLogFileName();
  std::string usedPath;
  int fd = CreateLogFile(fileName, &usedPath);
  // If the file cannot be created, m_fileName stays empty and no stream is installed.
  if (fd >= 0) {
    m_fileName = usedPath;
    SetStream(new TLogFileStream(fd), true);
  }
}

// --- Files and the global log -----------------------------------------------------------------

std::string LogFileNameFor(std::string_view programPath) {
  // Example: "/opt/app/run.bin" gives slash 8, nameStart 9 and dot 12, so the result is
  // "/opt/app/run.log". For "/opt/a.b/run" the dot at 6 lies before nameStart, giving
  // "/opt/a.b/run.log". For ".profile" the dot at 0 is not past nameStart, giving ".profile.log".
  size_t slash = programPath.rfind('/');
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = programPath.rfind('.');
  std::string name(programPath);
  if (dot != std::string_view::npos && dot > nameStart) name.resize(dot);
  return name + ".log";
}

std::string DefaultLogFileName() {
  return LogFileNameFor(ModuleFileName());
}

int CreateLogFile(const std::string& path, std::string* usedPath) {
  int fd = OpenNoFollow(path);
  if (fd >= 0) {
    if (usedPath != nullptr) *usedPath = path;
    return fd;
  }
  // Any other error, such as a missing folder, returns -1 without trying the fallback.
  if (!FolderRefused(errno)) return -1;
  std::string folder = platform::EnsureStateDirectory();
  // An empty folder means the state directory could not be provided.
  if (folder.empty()) return -1;
  size_t slash = path.rfind('/');
  // Only the final component of `path` is kept and placed under the state folder.
  std::string fallback = folder + (slash == std::string::npos ? path : path.substr(slash + 1));
  fd = OpenNoFollow(fallback);
  if (fd < 0) return -1;
  // The notice on stderr is printed only after the fallback open has succeeded.
  std::fprintf(stderr, "orv: cannot write the log next to the program; writing %s\n",
               fallback.c_str());
  if (usedPath != nullptr) *usedPath = fallback;
  return fd;
}

TLog& GlobalLog() {
  TLog* log = Holder().current.load(std::memory_order_acquire);
  // Falls back to the never-freed plain log when none is installed, including after the holder has
  // been torn down.
  return log != nullptr ? *log : NullLog();
}

void SetGlobalLog(std::unique_ptr<TLog> log) {
  TGlobalLogHolder& holder = Holder();
  if (!log) log = std::make_unique<TLog>();
  // A null argument was replaced by a new plain TLog above. The new pointer is stored first, and
  // the move assignment then frees the previous log.
  holder.current.store(log.get(), std::memory_order_release);
  holder.owned = std::move(log);
}

}  // namespace orv
