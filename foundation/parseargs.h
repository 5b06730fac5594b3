// A table-driven command-line parser. Each tool describes its options in one
// static table; parseArgs stores option values into the tool's variables and
// removes the options from argv, printUsage lists the same table.
#ifndef PARSEARGS_H
#define PARSEARGS_H

#include "gtypes.h"

enum ArgType {
  optFlag,          // sets an int to 1
  optInt,           // next argument, integer test and the int range, stored as int
  optFP,            // next argument, number test, stored as double
  optString,        // next argument, copied into a char array of `size` bytes
  optFlagListed,    // the four "Listed" kinds are never matched, only listed
  optIntListed,
  optFPListed,
  optStringListed
};

struct ArgSpec {
  const char *name;   // the option as typed, with its dash
  ArgType kind;
  void *value;        // where the value goes
  int size;           // capacity of the char array for optString, else 0
  const char *usage;  // one-line description, may be null
};

// Walks argv, consuming the options of `table` (ended by a null name).
// Returns false if an option lacked a valid value (for optInt: one that
// passes isInt() and fits an int). "--" ends the options.
GBool parseArgs(ArgSpec *table, int *argc, char *argv[]);

// Writes the usage listing to the standard error stream.
void printUsage(const char *program, const char *otherArgs, ArgSpec *table);

// The integer and number tests applied to option values.
GBool isInt(const char *s);
GBool isFP(const char *s);

#endif
