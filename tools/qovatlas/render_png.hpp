#ifndef QOV_CLI_RENDER_PNG_HPP
#define QOV_CLI_RENDER_PNG_HPP

// The PNG writer of qovatlas render: libpng's simplified API with its default filtering and
// compression, in the smallest colour type that holds the image without loss.

#include "font/atlas/status.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace cli
{

enum class png_layout { grey_alpha, rgb, rgba };

// grey_alpha when every pixel's colour channels are equal, else rgb when every alpha is 255,
// else rgba. One pass over the pixels.
png_layout smallest_png_layout(const qovimage& image);

// Writes *image to `path` as PNG in `layout` ("-": standard output) by the atomic file's rules:
// a regular file through a temporary file renamed over it only when the whole file was
// written, a device in place. The pixels are packed in place to the layout's bytes,
// so the image is emptied either way. ok; bad_argument for an empty image; write_failed, with
// nothing left behind and *error (when not null) the errno of the failure, 0 when unknown.
atlas::status write_png(const char* path, png_layout layout, qovimage* image,
                        int* error = nullptr);

}  // namespace cli
}  // namespace qov

#endif
