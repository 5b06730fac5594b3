#include "Error.h"

#include <cstdarg>

GBool errQuiet = gFalse;
FILE *errFile = nullptr;
long errCount = 0;

void errorInit() { errFile = errQuiet ? nullptr : stderr; }

void error(int pos, const char *msg, ...) {
  ++errCount;
  if (errQuiet || !errFile) {
    return;
  }
  // Write failures are ignored: reporting must never disturb the run.
  if (pos >= 0) {
    fprintf(errFile, "Error (%d): ", pos);
  } else {
    fprintf(errFile, "Error: ");
  }
  va_list args;
  va_start(args, msg);
  vfprintf(errFile, msg, args);
  va_end(args);
  fputc('\n', errFile);
  fflush(errFile);
}
