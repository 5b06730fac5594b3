// Basic types shared by every layer. Booleans that the file format or the
// command line stores are 32-bit integers: 0 is false, anything else true.
#ifndef GTYPES_H
#define GTYPES_H

typedef int GBool;
#define gTrue 1
#define gFalse 0

typedef unsigned char Guchar;
typedef unsigned short Gushort;
typedef unsigned int Guint;
typedef unsigned long Gulong;

#endif
