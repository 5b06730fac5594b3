// Params: the per-user configuration file, read once at start-up. It names
// font directories ("fontpath dir") and font-name mappings ("fontmap name
// mapped name"). The tables are global and valid from initParams() to
// freeParams().
#ifndef PARAMS_H
#define PARAMS_H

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

// Builds the tables from the file userConfigFile in the home directory. A
// missing file leaves them empty; nothing is ever reported.
void initParams(const char *userConfigFile);

// Releases every string and both tables.
void freeParams();

#endif
