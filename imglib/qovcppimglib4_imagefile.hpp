#ifndef QOVCPPIMGLIB4_IMAGEFILE_HPP
#define QOVCPPIMGLIB4_IMAGEFILE_HPP

// A qovimage from and to an image file through the codec library, which picks the format from
// the file's first bytes when reading and from the name's extension when writing (PNG, BMP,
// JPEG). File problems are reported only by the library's own messages: the result is still 0,
// so a caller that must know checks the file or the image size itself.

#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{

// Replaces img's size and pixels with the file's. A file the library cannot read leaves img as
// a 1 x 1 image holding (0, 0, 0, 0). -1 for a null img or when memory runs out.
int read_image(const char* path, qovimage* img);

// Writes img to path; an empty img is written as a 1 x 1 image by the library. The library
// reads img's own pixels, which stay where they are; -1 only for a null img.
int write_image(const char* path, qovimage* img);

}  // namespace qov

#endif
