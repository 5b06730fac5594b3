/*
 * Wrappers around malloc, realloc and free that end the process through outOfMemory() when a
 * request cannot be met. Null comes back only for size 0, which grealloc also uses to release the
 * block.
 */
#include "gmem.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static void outOfMemory() {
  fputs("Out of memory\n", stderr);
  exit(1);
}

void setOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }

void *gmalloc(int size) {
  if (size < 0) {
    outOfMemory();
  }
  if (size == 0) {
    return nullptr;
  }
  void *p = malloc((size_t)size);
  if (!p) {
    outOfMemory();
  }
  return p;
}

void *grealloc(void *p, int size) {
  if (size < 0) {
    outOfMemory();
  }
  if (size == 0) {
    if (p) {
      free(p);
    }
    return nullptr;
  }
  void *q = p ? realloc(p, (size_t)size) : malloc((size_t)size);
  if (!q) {
    outOfMemory();
  }
  return q;
}

void *greallocn(void *p, long long n, long long elemSize) {
  // Dividing INT_MAX instead of multiplying keeps the test itself from overflowing: for elemSize
  // 8, n may be at most 268435455.
  if (n < 0 || elemSize < 0 || (elemSize > 0 && n > INT_MAX / elemSize)) {
    outOfMemory();
  }
  return grealloc(p, (int)(n * elemSize));
}

void gfree(void *p) {
  if (p) {
    free(p);
  }
}

char *copyString(const char *s) {
  size_t n = strlen(s) + 1;
  char *t = (char *)gmalloc((int)n);
  memcpy(t, s, n);
  return t;
}
