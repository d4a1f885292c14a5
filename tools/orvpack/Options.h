#pragma once

#include <string>
#include <vector>

namespace orv::orvpack {

// The command line, split into the command, its positional arguments and its options.
struct TCommandLine {
  std::string command;
  std::vector<std::string> arguments;
  std::string output;  // -o
  std::string stub;    // --stub
  std::string method = "stored";
  std::string key;  // --key
  bool keyGiven = false;
  std::string version;  // --version
  bool force = false;   // --force
};

// Failure of a command: the message goes to stderr after "orvpack: ", the code is the exit status.
struct TToolError {
  std::string message;
  int exitCode = 1;
};

int Pack(const TCommandLine& line);
int List(const TCommandLine& line);
int Info(const TCommandLine& line);
int Cat(const TCommandLine& line);
int Extract(const TCommandLine& line);

}  // namespace orv::orvpack
