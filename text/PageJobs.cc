#include "PageJobs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Error.h"
#include "PDFDoc.h"
#include "TextOutputDev.h"
#include "XRef.h"
#include "gmem.h"

// A record in a worker's pipe: a kind byte, a 32-bit number, a 64-bit
// number, a 32-bit payload length, then the payload.
//   'M' a message: position, -, its text
//   'T' the page's text as the device wrote it (separator included)
//   'P' the end of a page: its number, the object-stream bytes the worker
//       has decoded so far, -
//   'Q' the same for a page that the worker cannot display as the one
//       process would (see PageJobs.h)
static const size_t recordHeaderSize = 1 + 4 + 8 + 4;

// A worker writes out what it has gathered at the end of every page and
// whenever this much is waiting.
static const size_t workerFlushBytes = 64 * 1024;

// Pipes are asked for this much room where the system allows it, so that a
// worker can run a few pages ahead of the parent.
static const int pipeBytes = 1 << 20;

// Payloads are at most this long: a page's text beyond it is sent in
// several 'T' records (a message is far shorter).
static const size_t maxPayload = 1u << 30;

struct PageJobs::Worker {
  pid_t pid = -1;
  int fd = -1;
  std::vector<char> buf;
  size_t pos = 0, end = 0;
  GBool eof = gFalse;
  long long bytesDecoded = 0;
};

struct PageJobs::PageRecords {
  struct Record {
    char kind;
    int pos;
    std::string text;
  };
  std::vector<Record> records;
  GBool diverges = gFalse;
  GBool tooLarge = gFalse;  // more than the parent holds: not read to its end
};

// What a worker has gathered and not yet written, and its pipe; globals
// because the message sink is a plain function.
static std::string *workerPending = nullptr;
static int workerFd = -1;

static void putRecord(std::string *dst, char kind, int32_t a, int64_t b, const char *data,
                      size_t len) {
  char header[recordHeaderSize];
  uint32_t n = (uint32_t)len;
  header[0] = kind;
  memcpy(header + 1, &a, 4);
  memcpy(header + 5, &b, 8);
  memcpy(header + 13, &n, 4);
  dst->append(header, recordHeaderSize);
  dst->append(data, len);
}

// Writes all of data to fd; false when the pipe is gone.
static GBool writeAll(int fd, const char *data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return gFalse;
    }
    data += n;
    len -= (size_t)n;
  }
  return gTrue;
}

// Sends what the worker has gathered; a worker whose parent has gone ends.
static void flushWorker() {
  if (!writeAll(workerFd, workerPending->data(), workerPending->size())) {
    _exit(1);
  }
  workerPending->clear();
}

static void workerSink(void *data, int pos, const std::string &text) {
  putRecord((std::string *)data, 'M', pos, 0, text.data(), text.size());
  if (workerFd >= 0 && workerPending->size() >= workerFlushBytes) {
    flushWorker();
  }
}

// Discards messages.
static void dropMessage(void *, int, const std::string &) {}

namespace {

// The worker's device: writes each page into a stream in memory and sends
// it as the page's 'T' record, in its place among the page's messages.
class WorkerTextOutputDev : public TextOutputDev {
public:
  WorkerTextOutputDev(FILE *memA, char **memBufA, size_t *memSizeA, const char *name,
                      TextEncoding enc, GBool rawOrder, TextLayout layout)
      : TextOutputDev(memA, name, enc, rawOrder, layout), mem(memA), memBuf(memBufA),
        memSize(memSizeA) {}

  void endPage() override {
    TextOutputDev::endPage();
    fflush(mem);
    for (size_t done = 0; done < *memSize;) {
      size_t n = *memSize - done < maxPayload ? *memSize - done : maxPayload;
      putRecord(workerPending, 'T', 0, 0, *memBuf + done, n);
      done += n;
      flushWorker();
    }
    // The next page is written from the start: after a flush the stream's
    // size is its position.
    fseeko(mem, 0, SEEK_SET);
  }

private:
  FILE *mem;
  char **memBuf;
  size_t *memSize;
};

}  // namespace

PageJobs::PageJobs(PDFDoc *docA, TextOutputDev *outA, TextEncoding encA, GBool rawOrderA,
                   TextLayout layoutA)
    : doc(docA), out(outA), enc(encA), rawOrder(rawOrderA), layout(layoutA) {}

int PageJobs::workersFor(int jobsCount) {
  long n = jobsCount;
  if (n <= 0) {
    n = sysconf(_SC_NPROCESSORS_ONLN);
  }
  if (n < 1) {
    n = 1;
  }
  return n > maxJobs ? maxJobs : (int)n;
}

void PageJobs::displayHere(int first, int last) {
  for (int pg = first; pg <= last && !out->writeFailed(); ++pg) {
    doc->displayPages(out, pg, pg, 72, 0);
  }
}

void PageJobs::runWorker(int w, int fileFd, int writeFd, int firstPage, int lastPage,
                         int numWorkers, int chunk) {
  doc->useFileAgain(fileFd);
  std::string pending;
  workerPending = &pending;
  workerFd = writeFd;
  errorSetSink(workerSink, &pending);
  char *memBuf = nullptr;
  size_t memSize = 0;
  FILE *mem = open_memstream(&memBuf, &memSize);
  if (!mem) {
    _exit(2);
  }
  const long long decodedAtStart = xref ? xref->getObjStmBytesDecoded() : 0;
  const long reportsAtStart = xref ? xref->getObjStmReports() : 0;
  {
    WorkerTextOutputDev dev(mem, &memBuf, &memSize, "-", enc, rawOrder, layout);
    long long numPages = (long long)lastPage - firstPage + 1;
    for (long long start = (long long)w * chunk; start < numPages;
         start += (long long)numWorkers * chunk) {
      for (long long i = start; i < start + chunk && i < numPages; ++i) {
        int pg = (int)(firstPage + i);
        doc->displayPages(&dev, pg, pg, 72, 0);
        long long decoded = xref ? xref->getObjStmBytesDecoded() - decodedAtStart : 0;
        GBool diverges =
            xref && (xref->getObjStmReports() != reportsAtStart || xref->getObjStmBytesLeft() < 0);
        putRecord(&pending, diverges ? 'Q' : 'P', pg, decoded, nullptr, 0);
        flushWorker();
      }
    }
  }
  // Nothing of the parent's streams is flushed here.
  _exit(0);
}

// Fills w's buffer with at least need bytes; false at the end of the pipe.
static GBool fill(std::vector<char> &buf, size_t &pos, size_t &end, int fd, size_t need) {
  if (end - pos >= need) {
    return gTrue;
  }
  if (pos > 0) {
    memmove(buf.data(), buf.data() + pos, end - pos);
    end -= pos;
    pos = 0;
  }
  if (buf.size() < need) {
    buf.resize(need);
  }
  while (end < need) {
    if (buf.size() - end < 65536 && buf.size() < need + 65536) {
      buf.resize(need + 65536);
    }
    ssize_t n = read(fd, buf.data() + end, buf.size() - end);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return gFalse;
    }
    end += (size_t)n;
  }
  return gTrue;
}

GBool PageJobs::readPage(Worker *w, int pg, size_t maxHeld, PageRecords *page) {
  page->records.clear();
  page->diverges = gFalse;
  page->tooLarge = gFalse;
  size_t held = 0;
  for (;;) {
    if (!fill(w->buf, w->pos, w->end, w->fd, recordHeaderSize)) {
      return gFalse;
    }
    const char *h = w->buf.data() + w->pos;
    char kind = h[0];
    int32_t a;
    int64_t b;
    uint32_t len;
    memcpy(&a, h + 1, 4);
    memcpy(&b, h + 5, 8);
    memcpy(&len, h + 13, 4);
    if (len > maxPayload || !fill(w->buf, w->pos, w->end, w->fd, recordHeaderSize + len)) {
      return gFalse;
    }
    const char *data = w->buf.data() + w->pos + recordHeaderSize;
    w->pos += recordHeaderSize + len;
    if (kind == 'M' || kind == 'T') {
      held += recordHeaderSize + len;
      if (held > maxHeld) {
        page->tooLarge = gTrue;
        return gTrue;
      }
      page->records.push_back({kind, a, std::string(data, len)});
    } else if ((kind == 'P' || kind == 'Q') && a == pg) {
      w->bytesDecoded = b;
      page->diverges = kind == 'Q';
      return gTrue;
    } else {
      return gFalse;
    }
  }
}

GBool PageJobs::display(int firstPage, int lastPage, int numJobs, int chunk, size_t maxHeld) {
  if (firstPage > lastPage) {
    return gTrue;
  }
  if (chunk < 1) {
    chunk = 1;
  }
  long long numPages = (long long)lastPage - firstPage + 1;
  long long numChunks = (numPages + chunk - 1) / chunk;
  int numWorkers = numJobs > maxJobs ? maxJobs : numJobs;
  if (numWorkers > numChunks) {
    numWorkers = (int)numChunks;
  }
  if (numWorkers < 2) {
    displayHere(firstPage, lastPage);
    return gTrue;
  }

  // Nothing buffered may be written twice by the workers.
  fflush(nullptr);
  const long long budgetLeft = xref ? xref->getObjStmBytesLeft() : 0;
  std::vector<Worker> workers(numWorkers);
  GBool started = gTrue;
  for (int i = 0; i < numWorkers && started; ++i) {
    // A file that cannot be opened again (replaced since, or no descriptor
    // left) leaves the pages to this process.
    int fileFd = -1;
    if (!doc->openFileAgain(&fileFd)) {
      started = gFalse;
      break;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      if (fileFd >= 0) {
        close(fileFd);
      }
      started = gFalse;
      break;
    }
#ifdef F_SETPIPE_SZ
    fcntl(fds[1], F_SETPIPE_SZ, pipeBytes);
#endif
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      if (fileFd >= 0) {
        close(fileFd);
      }
      started = gFalse;
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      for (int j = 0; j < i; ++j) {
        close(workers[j].fd);
      }
      runWorker(i, fileFd, fds[1], firstPage, lastPage, numWorkers, chunk);
    }
    close(fds[1]);
    if (fileFd >= 0) {
      close(fileFd);
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    workers[i].pid = pid;
    workers[i].fd = fds[0];
  }

  GBool ok = gTrue;
  int divergesAt = started ? 0 : firstPage;
  if (started) {
    PageRecords page;
    for (int pg = firstPage; pg <= lastPage && !out->writeFailed(); ++pg) {
      Worker *w = &workers[((pg - firstPage) / chunk) % numWorkers];
      if (!readPage(w, pg, maxHeld, &page)) {
        w->eof = gTrue;
        ok = gFalse;
        break;
      }
      long long decoded = 0;
      for (const Worker &w2 : workers) {
        decoded += w2.bytesDecoded;
      }
      if (page.diverges || page.tooLarge || (budgetLeft > 0 && decoded >= budgetLeft / 2)) {
        divergesAt = pg;
        break;
      }
      errorStartPage();
      for (const PageRecords::Record &r : page.records) {
        if (r.kind == 'M') {
          errorReplay(r.pos, r.text);
        } else {
          out->writePageText(r.text.data(), r.text.size());
        }
      }
    }
  }

  // Every worker is ended and waited for, whatever happened.
  int failedPid = -1, failedStatus = 0;
  for (Worker &w : workers) {
    if (w.pid < 0) {
      continue;
    }
    if (!ok || divergesAt || out->writeFailed()) {
      kill(w.pid, SIGKILL);
    }
    close(w.fd);
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (w.eof && failedPid < 0) {
      failedPid = w.pid;
      failedStatus = status;
    }
  }
  if (!ok) {
    if (WIFSIGNALED(failedStatus)) {
      error(-1, "Worker process %d ended by signal %d; the text after it is not written",
            (int)failedPid, WTERMSIG(failedStatus));
    } else {
      error(-1, "Worker process %d ended with status %d; the text after it is not written",
            (int)failedPid, WEXITSTATUS(failedStatus));
    }
    return gFalse;
  }
  if (divergesAt) {
    // The earlier pages again, for the state they leave; their text and
    // messages have been written.
    if (divergesAt > firstPage) {
      errorSetSink(dropMessage, nullptr);
      TextOutputDev none(nullptr, "-", enc, rawOrder, layout);
      for (int pg = firstPage; pg < divergesAt; ++pg) {
        doc->displayPages(&none, pg, pg, 72, 0);
      }
      errorSetSink(nullptr, nullptr);
    }
    displayHere(divergesAt, lastPage);
  }
  return gTrue;
}
