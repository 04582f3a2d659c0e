#ifndef QOVCPPIMGLIB4_IMAGEFILE_HPP
#define QOVCPPIMGLIB4_IMAGEFILE_HPP

// A qovimage from and to an image file through the codec library, which picks the format from
// the file's first bytes when reading and from the name's extension when writing (PNG, BMP,
// JPEG). The library prints its own messages about file problems.

#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{

// Replaces img's size and pixels with the file's. A file the library cannot read leaves img as
// a 1 x 1 image holding (0, 0, 0, 0) and still gives 0; -1 for a null img or when memory runs
// out.
int read_image(const char* path, qovimage* img);

// Writes img to path; an empty img is written as a 1 x 1 image by the library. The library
// reads img's own pixels, which stay where they are. 0 when the whole file was written and
// closed; -1 for a null img or when the library could not write it (then no partial file is
// left where a regular file was written).
int write_image(const char* path, qovimage* img);

}  // namespace qov

#endif
