// orvpack: writes, lists and unpacks show packages with the player's own package reader.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Options.h"
#include "foundation/CommonException.h"

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  orvpack pack DIR -o OUT [--stub PROGRAM] [--method stored|deflate|cipher] [--key HEX32]\n"
    "               [--version TEXT] [NAME=PATH ...]\n"
    "  orvpack list PKG\n"
    "  orvpack info PKG\n"
    "  orvpack cat PKG NAME [--key HEX32]\n"
    "  orvpack extract PKG DIR [--force] [--key HEX32]\n"
    "The package key of enciphered entries comes from --key or ORV_PACKAGE_KEY.\n";

// Prints the problem and then the usage text to stderr and returns 2; with no problem, it prints
// the usage to stdout and returns 0, so callers return its result as the exit code.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "orvpack: %s\n", problem);
  std::fputs(kUsage, problem != nullptr ? stderr : stdout);
  return problem != nullptr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv::orvpack;
  if (argc < 2) return Usage("no command given");
  TCommandLine line;
  line.command = argv[1];
  if (line.command == "--help" || line.command == "-h" || line.command == "help") {
    return Usage(nullptr);
  }
  // Options and positional arguments may be mixed in any order after the command.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument as the option's value and advances i past it; returns false
    // when the option is the last argument.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "-o" || arg == "--output") {
      ok = value(line.output);
    } else if (arg == "--stub") {
      ok = value(line.stub);
    } else if (arg == "--method") {
      ok = value(line.method);
    } else if (arg == "--key") {
      ok = value(line.key);
      line.keyGiven = true;
    } else if (arg == "--version") {
      ok = value(line.version);
    } else if (arg == "--force") {
      line.force = true;
    } else if (arg == "--") {
      // Everything after "--" is positional, even text that starts with '-'.
      for (++i; i < argc; ++i) line.arguments.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-' && arg.find('=') == std::string::npos) {
      return Usage(("unknown option " + arg).c_str());
    } else {
      line.arguments.push_back(arg);
    }
    if (!ok) return Usage(("option " + arg + " needs a value").c_str());
  }

  try {
    if (line.command == "pack") return Pack(line);
    if (line.command == "list") return List(line);
    if (line.command == "info") return Info(line);
    if (line.command == "cat") return Cat(line);
    if (line.command == "extract") return Extract(line);
    return Usage(("unknown command " + line.command).c_str());
  } catch (const TToolError& error) {
    std::fprintf(stderr, "orvpack: %s\n", error.message.c_str());
    return error.exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvpack: %s\n", error.what());
    return 1;
  }
}
