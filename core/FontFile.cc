// FontFile: name and built-in encoding of Type 1 and CFF font programs.
#include "FontFile.h"

// The encodings a font program may name, over FontFileTables.cc.
FontEncoding type1StdEncoding(type1StdEncodingNames, 256);
FontEncoding type1ExpertEncoding(type1ExpertEncodingNames, 256);

FontFile::~FontFile() {}
