// ImageOutputDev: the image device.
#ifndef IMAGEOUTPUTDEV_H
#define IMAGEOUTPUTDEV_H

#endif
