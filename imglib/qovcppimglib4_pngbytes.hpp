#ifndef QOVCPPIMGLIB4_PNGBYTES_HPP
#define QOVCPPIMGLIB4_PNGBYTES_HPP

// A qovimage as PNG bytes in memory and back, through the codec library. The caller allocates
// and releases the byte buffers; byte counts are signed long like the library's.

#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{

// Length of the PNG stream for img (0 for an empty image). Runs the whole encoder.
long image_to_pngbytes_bytesneeded(qovimage* img);

// Encodes img into buf of buflen bytes; *written (when not null) gets the stream's full length,
// which exceeds buflen when buf was too short and holds only a prefix (still a 0 result). -1
// only when the library reports failure.
int image_to_pngbytes(qovimage* img, unsigned char* buf, long buflen, long* written);

// Replaces img's size and pixels with the PNG stream in buf. -1 with img unchanged when the
// library rejects the bytes (null buffer, fewer than 8 bytes, not a readable PNG) or img cannot
// be resized.
int pngbytes_to_image(unsigned char* buf, long buflen, qovimage* img);

}  // namespace qov

#endif
