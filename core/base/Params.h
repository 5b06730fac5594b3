// Params: the per-user configuration file, read once at start-up. It names
// font directories ("fontpath dir"), font-name mappings ("fontmap name
// mapped name"), the text encoding ("textEncoding UTF-8") and the text
// layout ("textLayout reading"). The tables are global and valid from
// initParams() to freeParams().
#ifndef PARAMS_H
#define PARAMS_H

#include "gtypes.h"

// A font-name mapping; both strings owned (gmalloc).
struct DevFontMapEntry {
  char *pdfName;     // one word
  char *mappedName;  // the rest of the line, inner spaces kept
};

// Font directories in file order, ended by a null entry.
extern char **fontPath;
extern int fontPathLen;
extern int fontPathSize;

// Font-name mappings in file order, ended by an entry with a null pdfName.
extern DevFontMapEntry *devFontMap;
extern int devFontMapLen;
extern int devFontMapSize;

// The text encoding of the text tool's output. A "textEncoding" line of
// the file sets it (names "Latin1", "ASCII7", "UTF-8"); the tool's
// -ascii7 and -eucjp options win over it.
enum TextEncoding {
  textEncodingLatin1,
  textEncodingASCII7,
  textEncodingUTF8
};
extern TextEncoding textEncoding;

// Whether the normal appearances of a page's annotations (filled form
// fields, free text, stamps) are drawn after its content: a
// "drawAnnotations yes" line of the file sets it, "drawAnnotations no"
// clears it; off by default.
extern GBool drawAnnotations;

// How the text tool lays out a page. A "textLayout" line of the file sets
// it (names "physical", "reading"): physical keeps every line of text where
// it stands on the page, columns side by side; reading writes the page's
// blocks one after another, column by column.
enum TextLayout {
  textLayoutPhysical,
  textLayoutReading
};
extern TextLayout textLayout;

// Processes that share the pages of one document in the text tool (a
// "jobs" line of the file, a decimal count; 0 means one per online
// processor): 1, the default, displays every page in the one process.
extern int jobs;

// Builds the tables from the file userConfigFile in the home directory. A
// missing file leaves them empty; nothing is ever reported.
void initParams(const char *userConfigFile);

// Releases every string and both tables.
void freeParams();

#endif
