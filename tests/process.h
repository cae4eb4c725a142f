// Starts the built program with given input bytes and collects what it
// writes, its exit code and the files it leaves.
#pragma once

#include <string>
#include <sys/resource.h>

namespace testing_support {

struct Limit {
  int resource;
  rlim_t value;
};

struct RunResult {
  std::string output;
  int exit_code = -1;  // the exit code, or -1 when ended by a signal
  long max_rss_kb = 0;  // the largest resident size the program reached
};

struct RunOptions {
  std::string directory;  // working directory; empty: the current one
  Limit limit{-1, 0};     // one resource limit for the child, if resource >= 0
  bool ignore_sigxfsz = false;
  std::string interrupt_after;  // send SIGINT once the output holds this text; input left open
  std::string input_path;       // standard input from this file instead of the input text
  std::string output_path;      // standard output to this file; output is then not collected
  bool close_output = false;    // standard output a pipe that nobody reads
  bool as_nobody = false;       // when run by root, run the program as user nobody
};

RunResult RunProgram(const std::string& program, const std::string& input, const RunOptions& options = {});

// The output with the code location of a run-time error line, which
// depends on the build, replaced by ????:????.
std::string MaskLocation(const std::string& output);

// A fresh empty directory under the test temporary directory.
std::string MakeTempDir();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

}  // namespace testing_support
