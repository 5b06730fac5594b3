/*
 * Matches argv entries against an option table, stores values through the table's pointers and
 * closes the gaps, so unmatched entries keep their order. parseArgs drives the scan: findArg picks
 * the table entry, grabArg checks and stores the value, and removeArgs shifts the rest down. A bad
 * value makes the result false but does not stop the scan.
 */
#include "parseargs.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The value of an argument that passed isInt(), if it fits an int; a
// larger one would wrap around into some other page number.
static GBool intValue(const char *s, int *value) {
  GBool neg = *s == '-';
  if (*s == '-' || *s == '+') {
    ++s;
  }
  long long x = 0;
  for (; *s; ++s) {
    x = x * 10 + (*s - '0');
    // Stopping here keeps x from overflowing on long digit strings. 2147483648 itself must pass,
    // since with a minus sign it is INT_MIN; without one the range test below rejects it.
    if (x > (long long)INT_MAX + 1) {
      return gFalse;
    }
  }
  if (neg) {
    x = -x;
  }
  if (x < INT_MIN || x > INT_MAX) {
    return gFalse;
  }
  *value = (int)x;
  return gTrue;
}

static ArgSpec *findArg(ArgSpec *table, const char *arg) {
  for (ArgSpec *p = table; p->name; ++p) {
    // Relies on the order of ArgType: the Listed kinds come after optString.
    if (p->kind <= optString && !strcmp(p->name, arg)) {
      return p;
    }
  }
  return nullptr;
}

// Only the *argc entries are moved (a terminating null after them is
// not touched), because a caller's vector need not have one.
static void removeArgs(int *argc, char *argv[], int i, int n) {
  for (int j = i + n; j < *argc; ++j) {
    argv[j - n] = argv[j];
  }
  *argc -= n;
}

static GBool grabArg(ArgSpec *arg, int i, int *argc, char *argv[]) {
  GBool ok = gTrue;
  // Entries to remove. It stays 1 when the value is missing or rejected, so in "-n abc" only "-n"
  // goes and "abc" is examined next in its own right.
  int n = 1;
  switch (arg->kind) {
  case optFlag:
    *(int *)arg->value = 1;
    break;
  case optInt:
    if (i + 1 < *argc && isInt(argv[i + 1]) && intValue(argv[i + 1], (int *)arg->value)) {
      n = 2;
    } else {
      ok = gFalse;
    }
    break;
  case optFP:
    if (i + 1 < *argc && isFP(argv[i + 1])) {
      *(double *)arg->value = atof(argv[i + 1]);
      n = 2;
    } else {
      ok = gFalse;
    }
    break;
  case optString:
    if (i + 1 < *argc) {
      // A record of size 0 has no room even for the terminator, so
      // the value is consumed but nothing is stored.
      if (arg->size > 0) {
        char *dst = (char *)arg->value;
        // strncpy adds no terminator when the value fills the space, hence the explicit one: size
        // 8 keeps at most 7 characters.
        strncpy(dst, argv[i + 1], arg->size - 1);
        dst[arg->size - 1] = '\0';
      }
      n = 2;
    } else {
      ok = gFalse;
    }
    break;
  default:
    fprintf(stderr, "Internal error in arg table\n");
    break;
  }
  removeArgs(argc, argv, i, n);
  return ok;
}

GBool parseArgs(ArgSpec *table, int *argc, char *argv[]) {
  GBool ok = gTrue;
  int i = 1;
  while (i < *argc) {
    if (!strcmp(argv[i], "--")) {
      removeArgs(argc, argv, i, 1);
      break;
    }
    ArgSpec *arg = findArg(table, argv[i]);
    if (arg) {
      // i stays put, because the next entry has moved into this position.
      if (!grabArg(arg, i, argc, argv)) {
        ok = gFalse;
      }
    } else {
      ++i;
    }
  }
  return ok;
}

void printUsage(const char *program, const char *otherArgs, ArgSpec *table) {
  int w = 0;
  for (ArgSpec *arg = table; arg->name; ++arg) {
    int len = (int)strlen(arg->name);
    if (len > w) {
      w = len;
    }
  }
  fprintf(stderr, "Usage: %s [options]", program);
  if (otherArgs) {
    fprintf(stderr, " %s", otherArgs);
  }
  fprintf(stderr, "\n");
  for (ArgSpec *arg = table; arg->name; ++arg) {
    fprintf(stderr, "  %s", arg->name);
    const char *typ;
    switch (arg->kind) {
    case optInt:
    case optIntListed:
      typ = " <int>";
      break;
    case optFP:
    case optFPListed:
      typ = " <fp>";
      break;
    case optString:
    case optStringListed:
      typ = " <string>";
      break;
    default:
      typ = "";
      break;
    }
    // 9 is the length of " <string>", so the colons line up: with w 5, a 2-character name gets a
    // field of 12, ending at column 14 like the longest name.
    fprintf(stderr, "%-*s", w - (int)strlen(arg->name) + 9, typ);
    if (arg->usage) {
      fprintf(stderr, ": %s", arg->usage);
    }
    fprintf(stderr, "\n");
  }
}

GBool isInt(const char *s) {
  if (*s == '-' || *s == '+') {
    ++s;
  }
  while (*s >= '0' && *s <= '9') {
    ++s;
  }
  return *s == '\0';
}

GBool isFP(const char *s) {
  int n = 0;
  if (*s == '-' || *s == '+') {
    ++s;
  }
  while (*s >= '0' && *s <= '9') {
    ++s;
    ++n;
  }
  if (*s == '.') {
    ++s;
  }
  while (*s >= '0' && *s <= '9') {
    ++s;
    ++n;
  }
  // An exponent needs a mantissa digit before it and a digit of its own: "1.5e3" passes, ".e3" and
  // "1e+" fail.
  if (n > 0 && (*s == 'e' || *s == 'E')) {
    ++s;
    if (*s == '-' || *s == '+') {
      ++s;
    }
    n = 0;
    if (!(*s >= '0' && *s <= '9')) {
      return gFalse;
    }
    do {
      ++s;
    } while (*s >= '0' && *s <= '9');
  }
  return *s == '\0';
}
