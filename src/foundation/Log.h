#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "foundation/CommonObject.h"

namespace orv {

class TStream;

// A log writes lines. Each line is the prefix text, then optionally "#<thread id, at least 4
// upper-case hex digits> " and "[<ms since program start>] ", then the text, and goes to the
// write target (by default WriteRaw). The plain TLog writes nothing and is not thread-safe;
// TExclLog and the logs derived from it may be written from any thread.
class TLog : public TCommonObject {
 public:
  using TWriteTarget = std::function<void(std::string_view line)>;

  TLog() = default;
  ORV_CLASS_NAME(TLog)

  // Lines are UTF-8; wide text is converted.
  void WriteLine(std::string_view text);
  void WriteLine(std::u16string_view text);
  void WriteInt(std::string_view prefix, int64_t value, std::string_view suffix);
  // Fixed notation with 16 decimals, trailing zeros and a trailing "." removed.
  void WriteReal(std::string_view prefix, double value, std::string_view suffix);
  void WriteReals(std::string_view prefix, std::span<const double> values, std::string_view suffix);
  void WriteInts(std::string_view prefix, std::span<const int64_t> values, std::string_view suffix);
  void WritePoint(std::string_view prefix, int32_t x, int32_t y, std::string_view suffix);
  void WriteBool(std::string_view prefix, bool value, std::string_view suffix);
  // The milliseconds between `startTick` (from GetTick) and now.
  void WriteElapsed(std::string_view prefix, uint64_t startTick, std::string_view suffix);
  // Monotonic milliseconds.
  static uint64_t GetTick();

  // Banners frame a run in the log. Both are written without the thread and time prefixes.
  void WriteStartBanner();
  void WriteStopBanner();

  void SetPrefix(std::string prefix) { m_prefix = std::move(prefix); }
  const std::string& Prefix() const { return m_prefix; }
  void SetThreadPrefix(bool on) { m_threadPrefix = on; }
  void SetTimePrefix(bool on) { m_timePrefix = on; }
  bool ThreadPrefix() const { return m_threadPrefix; }
  bool TimePrefix() const { return m_timePrefix; }
  // Sends lines elsewhere instead of WriteRaw; an empty target restores WriteRaw.
  void SetWriteTarget(TWriteTarget target) { m_target = std::move(target); }

  // The text formats the log uses.
  static std::string FormatReal(double value);
  // "DD.MM.YYYY HH:MM:SS,mmm" in local time, for a wall-clock time in ms since the epoch.
  static std::string FormatTime(int64_t epochMs);

 protected:
  // Writes one finished line. The base writes nothing.
  virtual void WriteRaw(std::string_view line);
  // Builds the lines of `texts` (with or without the thread and time prefixes) and hands them to
  // the target in order. TExclLog holds its lock for the whole call.
  virtual void WriteLines(std::span<const std::string> texts, bool withFlags);

  // Seams for the prefixes; tests replace them.
  virtual uint32_t CurrentThreadId() const;
  virtual uint64_t MillisecondsSinceStart() const;

 private:
  std::string BuildLine(std::string_view text, bool withFlags) const;

  TWriteTarget m_target;
  std::string m_prefix;
  bool m_threadPrefix = false;
  bool m_timePrefix = false;
};

// A log whose writers are serialised by a lock held for the whole of each line or banner.
class TExclLog : public TLog {
 public:
  ORV_CLASS_NAME(TExclLog)

 protected:
  void WriteLines(std::span<const std::string> texts, bool withFlags) override;

 private:
  std::mutex m_lock;
};

// A log that writes to a stream: UTF-8 lines ending in CR LF, after a UTF-8 byte order mark when
// the stream is empty. Write errors are swallowed: a log never stops the program.
class TStreamLog : public TExclLog {
 public:
  TStreamLog() = default;
  ~TStreamLog() override;
  ORV_CLASS_NAME(TStreamLog)

  // Installs `stream` (may be null); frees the previous one when it was owned.
  void SetStream(TStream* stream, bool owns);
  TStream* Stream() const { return m_stream; }
  // Frees the stream when owned and forgets it.
  virtual void CloseStream();

 protected:
  void WriteRaw(std::string_view line) override;
  void ReleaseResources() override { CloseStream(); }
  // Frees or forgets the stream without the virtual dispatch (used by destructors).
  void DropStream() noexcept;

 private:
  TStream* m_stream = nullptr;
  bool m_ownsStream = false;
};

// A log collected in memory. With the save flag it remembers a file name (the given one, or the
// program's path with its extension replaced by ".log") and at CloseStream, also at destruction,
// saves what it collected there, if anything; errors are swallowed.
class TMemLog : public TStreamLog {
 public:
  TMemLog(bool save, std::string fileName);
  ~TMemLog() override;
  ORV_CLASS_NAME(TMemLog)

  void CloseStream() override;
  const std::string& FileName() const { return m_fileName; }

 private:
  void SaveAndClose() noexcept;

  std::string m_fileName;
};

// A log written to a file created anew (an existing file is replaced). The name is the given one
// or the program's path with its extension replaced by ".log". A file that cannot be created
// leaves the log without a stream: it writes nothing.
class TFileLog : public TStreamLog {
 public:
  explicit TFileLog(std::string fileName);
  ORV_CLASS_NAME(TFileLog)

  // The file actually written; empty when none could be created.
  const std::string& FileName() const { return m_fileName; }

 private:
  std::string m_fileName;
};

// "<dir>/<name>.log" for "<dir>/<name>.<ext>", looking at the final path component only; a name
// without an extension gets ".log" appended.
std::string LogFileNameFor(std::string_view programPath);
// The default log file: LogFileNameFor(program path).
std::string DefaultLogFileName();

// Creates a log file for writing. When `path` cannot be created because its folder refuses us,
// the file goes to "$XDG_STATE_HOME/orv/<file name>" (default "~/.local/state/orv/") instead, and
// stderr says where. Symbolic links at the final component are never followed. Returns the
// descriptor (close-on-exec) or -1; `usedPath` receives the path written.
int CreateLogFile(const std::string& path, std::string* usedPath);

// The global log: one at any time, a plain TLog (writes nothing) until replaced. SetGlobalLog
// frees the previous log; null installs a new plain TLog. Replaced only during start-up and
// finalisation; read from any thread.
TLog& GlobalLog();
void SetGlobalLog(std::unique_ptr<TLog> log);

}  // namespace orv
