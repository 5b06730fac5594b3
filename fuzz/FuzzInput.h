// Shared pieces of the fuzz targets: the input as a file (the document
// layer reads files), and messages kept quiet.
#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Error.h"

// An in-memory file holding the input; its name is a /proc path.
class FuzzFile {
public:
  FuzzFile(const uint8_t *data, size_t size) {
    fd = memfd_create("fuzz-input", 0);
    if (fd >= 0) {
      size_t done = 0;
      while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
          break;
        }
        done += (size_t)n;
      }
      path = "/proc/self/fd/" + std::to_string(fd);
    }
  }
  ~FuzzFile() {
    if (fd >= 0) {
      close(fd);
    }
  }
  FuzzFile(const FuzzFile &) = delete;
  FuzzFile &operator=(const FuzzFile &) = delete;
  bool ok() const { return fd >= 0; }
  const std::string &name() const { return path; }

private:
  int fd = -1;
  std::string path;
};

// Messages are counted but not written.
inline void quietErrors() {
  errQuiet = gTrue;
  errFile = nullptr;
}

#endif
