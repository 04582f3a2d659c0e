#ifndef QOV_CLI_RENDER_PNG_HPP
#define QOV_CLI_RENDER_PNG_HPP

// The PNG file of qovatlas render: the image encoded by font/atlas/png_write.hpp, written by
// the atomic file's rules.

#include "font/atlas/png_write.hpp"
#include "font/atlas/status.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace cli
{

// The smallest lossless layout, except that an opaque grey image keeps its alpha channel
// (grey_alpha), as render has always written it. One pass over the pixels.
atlas::png_layout render_png_layout(const qovimage& image);

// Writes *image to `path` as PNG in `layout`, which must be render_png_layout's answer for it
// (the pixels are not checked again), ("-": standard output) by the atomic file's rules:
// a regular file through a temporary file renamed over it only when the whole file was
// written, a device in place. The pixels are packed in place for the encoder, so the image is
// emptied either way. ok; bad_argument for an empty image; the encoder's status when it fails
// (nothing opened); write_failed, with nothing left behind and *error (when not null) the errno
// of the failure, 0 when unknown.
atlas::status write_png(const char* path, atlas::png_layout layout, qovimage* image,
                        int* error = nullptr);

}  // namespace cli
}  // namespace qov

#endif
