// Runs the built player as a separate process, as a user would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/SwitchTable.h"

extern char** environ;

namespace orv {
namespace {

namespace fs = std::filesystem;

struct TRunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The environment of this process with `changes` applied (an empty value removes the variable).
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

// A copy of the player in its own folder, so its log file lands there.
class PlayerCopy : public testing::Test {
 protected:
  void SetUp() override {
    fs::path built = fs::path(ORV_BINARY_DIR) / "orvplay";
    if (!fs::exists(built)) GTEST_SKIP() << "build the orvplay target first: " << built;
    std::string pattern = (fs::temp_directory_path() / "orvplay-XXXXXX").string();
    m_dir = mkdtemp(pattern.data());
    m_player = m_dir / "orvplay";
    fs::copy_file(built, m_player);
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  TRunResult Run(const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    fs::path outPath = m_dir / "stdout.txt", errPath = m_dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argStrings = {m_player.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The player's instance lock file goes into the test's folder and away with it.
    std::map<std::string, std::string> changes = {{"XDG_RUNTIME_DIR", m_dir.string()}};
    for (const auto& [name, value] : env) changes[name] = value;
    std::vector<std::string> envStrings = Environment(changes);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    TRunResult result;
    int rc = posix_spawn(&pid, m_player.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
  }

  fs::path LogPath() const { return m_dir / "orvplay.log"; }

  fs::path m_dir;
  fs::path m_player;
};

// A virtual X server with the given depth on a display number it chooses itself.
class Xvfb {
 public:
  explicit Xvfb(int depth) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string geometry = "640x480x" + std::to_string(depth);
    std::string fdText = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",           "-displayfd", fdText.c_str(), "-screen", "0",
                          geometry.c_str(), "-nolisten",  "tcp",          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      m_pid = 0;
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd waitFor{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && poll(&waitFor, 1, 200) >= 0) {
      char buffer[16];
      if ((waitFor.revents & (POLLIN | POLLHUP)) == 0) continue;
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (!number.empty()) m_display = ":" + number;
  }
  ~Xvfb() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Empty when the server could not start.
  const std::string& Display() const { return m_display; }
  bool Spawned() const { return m_pid > 0; }

 private:
  pid_t m_pid = 0;
  std::string m_display;
};

const std::map<std::string, std::string> kHeadless = {
    {"ORV_NO_MESSAGEBOX", "1"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

// "--help" lists every switch of the table, one line each; "--version" names the program.
TEST_F(PlayerCopy, HelpAndVersion) {
  TRunResult help = Run({"--help"}, kHeadless);
  EXPECT_EQ(help.exitCode, 0);
  for (const TSwitchInfo& info : SwitchTable()) {
    std::string shown = info.form == TSwitchForm::RawParameter ? std::string(info.name)
                                                               : "-" + std::string(info.name);
    SCOPED_TRACE(shown);
    EXPECT_NE(help.out.find("\n  " + shown + " "), std::string::npos) << help.out;
  }
  TRunResult version = Run({"--version"}, kHeadless);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("orvplay ", 0), 0u) << version.out;
  EXPECT_FALSE(fs::exists(LogPath()));
}

// Under SDL's dummy display "-filelog" leaves a log beside the program with both banners.
TEST_F(PlayerCopy, FileLogHasBothBanners) {
  TRunResult run = Run({"-FileLog"}, kHeadless);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string log = ReadFile(LogPath());
  EXPECT_EQ(log.rfind("\xEF\xBB\xBF\r\n" + std::string(64, '=') +
                          "\r\nProgram : " + m_player.string() + "\r\n",
                      0),
            0u)
      << log;
  EXPECT_NE(log.find("\r\nstarted : "), std::string::npos);
  EXPECT_NE(log.find("\r\n\r\n" + std::string(64, '-') + "\r\nProgram stoped : "),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 66), std::string(64, '-') + "\r\n");
}

// "-log" collects in memory and writes the same file at exit.
TEST_F(PlayerCopy, MemoryLogIsSavedAtExit) {
  TRunResult run = Run({"-log"}, kHeadless);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("Program : "), std::string::npos) << log;
  EXPECT_NE(log.find("Program stoped : "), std::string::npos) << log;
}

// Without any display the player says so on stderr and fails, leaving no log.
TEST_F(PlayerCopy, NoDisplayFails) {
  TRunResult run = Run({"-filelog"}, {{"ORV_NO_MESSAGEBOX", "1"},
                                      {"SDL_VIDEODRIVER", ""},
                                      {"DISPLAY", ""},
                                      {"WAYLAND_DISPLAY", ""}});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(LogPath()));
}

// An 8-bit X screen is refused with the message, exit code 0 and no log; a 16-bit one plays.
TEST_F(PlayerCopy, PaletteDisplayIsRefusedUnderXvfb) {
  const struct {
    int depth;
    bool refused;
  } cases[] = {{8, true}, {16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    Xvfb server(c.depth);
    if (!server.Spawned()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not report its display";
    // SDL's X11 driver starts libdbus, which keeps a buffer to the end of the process by design;
    // the leak checker of sanitizer builds is told so.
    fs::path suppressions = m_dir / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    TRunResult run = Run({"-filelog"}, {{"ORV_NO_MESSAGEBOX", "1"},
                                        {"SDL_VIDEODRIVER", ""},
                                        {"DISPLAY", server.Display()},
                                        {"WAYLAND_DISPLAY", ""},
                                        {"LSAN_OPTIONS", "suppressions=" + suppressions.string()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (c.refused) {
      EXPECT_NE(run.err.find("Slideshow Error: Currently you have 256 or 16 colors display mode.\n"
                             "Set True color or High color display mode.\n"),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(LogPath()));
    } else {
      EXPECT_EQ(run.err.find("Slideshow Error"), std::string::npos) << run.err;
      EXPECT_NE(ReadFile(LogPath()).find("Program stoped : "), std::string::npos);
      fs::remove(LogPath());
    }
  }
}

}  // namespace
}  // namespace orv
