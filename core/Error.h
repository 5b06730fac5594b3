// The one channel through which every layer reports a problem in the input or
// the environment. No message is fatal: the caller goes on with a default.
#ifndef ERROR_H
#define ERROR_H

#include <cstdio>

#include "gtypes.h"

// Suppresses every message (the "-q" option).
extern GBool errQuiet;
// Where messages go; set by errorInit(). Null: nowhere.
extern FILE *errFile;

// Messages reported so far in the run, suppressed ones included. Lets a
// caller tell whether some work reported anything.
extern long errCount;

// Chooses the message stream once the options are known.
void errorInit();

// Writes "Error (pos): msg\n", or "Error: msg\n" for a negative pos, to
// errFile and flushes it.
void error(int pos, const char *msg, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
