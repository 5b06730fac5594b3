/*
 * Wraps a source stream and passes reset() on to it.
 */
#include "DCTStream.h"

DCTStream::DCTStream(Stream *strA) : FilterStream(strA) {}

void DCTStream::reset() { str->reset(); }
