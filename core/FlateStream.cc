// FlateStream: placeholder until the inflater lands; reads as empty.
#include "Stream.h"

FlateStream::FlateStream(Stream *strA, int, int, int, int) : str(strA), pred(nullptr) {}
FlateStream::~FlateStream() { delete str; }
void FlateStream::reset() { str->reset(); }
int FlateStream::getChar() { return EOF; }
int FlateStream::lookChar() { return EOF; }
int FlateStream::getRawChar() { return EOF; }
