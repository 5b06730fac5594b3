/*
 * Starts a child with its three standard streams on pipes and serves them all from one poll loop,
 * so that neither side blocks the other on a full pipe. The loop runs until both output streams
 * end or the deadline passes; only then is the child reaped and its status sorted into exit status
 * or signal. Failing to create the pipes or to fork returns the default result.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char **environ;

static std::vector<std::string> makeEnvironment(const RunOptions &options) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    env.push_back(*e);
  }
  for (const auto &change : options.env) {
    std::string prefix = change.first + "=";
    // Every entry of that name goes, so the child sees no stale duplicate. The "=" in the prefix
    // keeps PATH from matching PATHX.
    for (size_t i = 0; i < env.size();) {
      if (env[i].compare(0, prefix.size(), prefix) == 0) {
        env.erase(env.begin() + (long)i);
      } else {
        ++i;
      }
    }
    if (change.second) {
      env.push_back(prefix + change.second);
    }
  }
  return env;
}

static double now() {
  struct timespec ts;
  // The monotonic clock keeps the timeout right when the system time is changed.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

RunResult runProgram(const std::string &path, const std::vector<std::string> &args,
                     const RunOptions &options) {
  RunResult result;
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> envStrings = makeEnvironment(options);
  // envp and argv point into their string vectors, which must not change between here and execve.
  std::vector<char *> envp;
  for (auto &s : envStrings) {
    envp.push_back(&s[0]);
  }
  envp.push_back(nullptr);
  std::vector<std::string> argStrings;
  argStrings.push_back(path);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &s : argStrings) {
    argv.push_back(&s[0]);
  }
  argv.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec leaves the child only the copies made by dup2. Otherwise it would hold the write
  // end of its own input and never see that input end.
  if (pipe2(inPipe, O_CLOEXEC) < 0) {
    return result;
  }
  if (pipe2(outPipe, O_CLOEXEC) < 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    return result;
  }
  if (pipe2(errPipe, O_CLOEXEC) < 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  const char *workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();
  int outFile = -1;
  if (!options.stdoutPath.empty()) {
    // Opened before the child's chdir, so a relative path counts from the caller's directory.
    // Without O_CREAT the file must already exist.
    outFile = open(options.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
  }
  struct rlimit fsize;
  fsize.rlim_cur = fsize.rlim_max = (rlim_t)options.fileSizeLimit;

  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outFile >= 0 ? outFile : outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (options.fileSizeLimit >= 0 && setrlimit(RLIMIT_FSIZE, &fsize) < 0) {
      _exit(127);
    }
    if (workDir && chdir(workDir) < 0) {
      _exit(127);
    }
    // A relative program path is looked up from workDir, already entered. If this fails, the
    // parent sees exit status 127; _exit keeps the child from flushing stdio buffers copied from
    // the parent.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads would never reach end of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (outFile >= 0) {
    close(outFile);
  }
  if (pid < 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }

  // A child that stops reading its input must not kill the test with SIGPIPE.
  struct sigaction ignore, saved;
  memset(&ignore, 0, sizeof(ignore));
  ignore.sa_handler = SIG_IGN;
  // Done after fork, because an ignored signal stays ignored across execve and the child would
  // inherit it.
  sigaction(SIGPIPE, &ignore, &saved);

  size_t inDone = 0;
  int inFd = inPipe[1];
  if (options.stdinData.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write of large input could hang while the child itself waits for its output to be
    // read.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  double deadline = now() + options.timeoutSeconds;
  while (outFd >= 0 || errFd >= 0) {
    struct pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    // Recomputed each round, so interrupted polls and steady output do not extend the deadline.
    // Less than a millisecond left truncates to 0 and counts as expired.
    int left = (int)((deadline - now()) * 1000);
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    int r = poll(fds, n, left);
    if (r < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < n && r > 0; ++i) {
      // A hangup also sets revents, even without POLLIN; the read below then returns 0 and closes
      // the stream.
      if (!fds[i].revents) {
        continue;
      }
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, options.stdinData.data() + inDone, options.stdinData.size() - inDone);
        if (w > 0) {
          inDone += (size_t)w;
        }
        // A failed write, as when the child has closed its input, just ends the feeding.
        if (w < 0 || inDone == options.stdinData.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof(buf));
      if (got > 0) {
        (fds[i].fd == outFd ? result.out : result.err).append(buf, (size_t)got);
      } else if (got == 0 || errno != EINTR) {
        if (fds[i].fd == outFd) {
          close(outFd);
          outFd = -1;
        } else {
          close(errFd);
          errFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &saved, nullptr);
  // After a timeout exitStatus stays -1, even if the child managed to exit before the kill; a
  // killed child reports SIGKILL in signal.
  if (WIFEXITED(status) && !result.timedOut) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::string findProgram(const std::string &name) {
  const char *path = getenv("PATH");
  std::string p = path ? path : "";
  // "<=" lets an empty last element count: "/bin:" gives "/bin", then ".". An unset PATH searches
  // "." alone.
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) {
      end = p.size();
    }
    std::string dir = p.substr(start, end - start);
    std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) {
      return file;
    }
    start = end + 1;
  }
  return "";
}
