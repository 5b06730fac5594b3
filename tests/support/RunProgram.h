// Runs a program directly (fork and exec, no shell) and collects its exit
// status and everything it wrote to the standard output and error streams.
#ifndef TESTS_SUPPORT_RUNPROGRAM_H
#define TESTS_SUPPORT_RUNPROGRAM_H

#include <string>
#include <utility>
#include <vector>

struct RunOptions {
  // Working directory of the child; empty: the caller's.
  std::string workDir;
  // Environment changes: a value sets the variable, a null value unsets it.
  std::vector<std::pair<std::string, const char *>> env;
  // Bytes fed to the child's standard input (then closed).
  std::string stdinData;
  // The child is killed after this many seconds.
  int timeoutSeconds = 60;
  // The child's largest file size in bytes (RLIMIT_FSIZE); -1: unchanged.
  long long fileSizeLimit = -1;
  // A file the child's standard output goes to instead of the result's
  // out (such as /dev/full); empty: collected in out.
  std::string stdoutPath;
};

struct RunResult {
  // The exit status; -1 when the program could not be started or did not
  // exit normally (see signal and timedOut).
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// argv[0] is the program path itself; args follow it.
RunResult runProgram(const std::string &path, const std::vector<std::string> &args,
                     const RunOptions &options = RunOptions());

// The path of the executable name as the PATH search would find it, or ""
// when there is none.
std::string findProgram(const std::string &name);

#endif
