// TextOutputDev: the text device and its page layout.
#ifndef TEXTOUTPUTDEV_H
#define TEXTOUTPUTDEV_H

#endif
