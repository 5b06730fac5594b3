#include "gmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void outOfMemory() {
  fputs("Out of memory\n", stderr);
  exit(1);
}

void *gmalloc(int size) {
  // Chosen: a negative size is treated like 0 (null), because no caller can
  // mean it and a huge unsigned conversion would only fail later.
  if (size <= 0) {
    return nullptr;
  }
  void *p = malloc((size_t)size);
  if (!p) {
    outOfMemory();
  }
  return p;
}

void *grealloc(void *p, int size) {
  // Chosen: a negative size acts like 0 (p released, null), as in gmalloc.
  if (size <= 0) {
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
