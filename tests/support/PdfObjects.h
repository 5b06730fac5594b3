// PDF objects from PDF-syntax text, read by the system's own lexer and
// parser: numbers, names, strings, arrays, dictionaries and references
// ("12 0 R", left unresolved). Callers free() what they get.
#ifndef TESTS_SUPPORT_PDFOBJECTS_H
#define TESTS_SUPPORT_PDFOBJECTS_H

#include <string>

#include "Object.h"

class Stream;

// The first object written in text (null when there is none).
Object *parseObj(const std::string &text, Object *obj);

// obj as its print() writes it.
std::string printed(Object *obj);

// A stream object with the dictionary dictText over the bytes data.
Object *makeStream(const std::string &dictText, const std::string &data, Object *obj);

// A stream whose dictionary is parsed from dictText (a test fails when it is
// not a dictionary), over the bytes data (reported positions start at 500),
// with its filters added.
Stream *makeFilteredStream(const std::string &dictText, const std::string &data);

#endif
