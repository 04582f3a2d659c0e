#ifndef QOV_ATLAS_PNG_IMAGE_OWNER_HPP
#define QOV_ATLAS_PNG_IMAGE_OWNER_HPP

// Internal to font/atlas: a png_image for libpng's simplified API that releases whatever libpng
// holds for it on every return.

#include <cstring>

#include <png.h>

namespace qov
{
namespace atlas
{

struct png_image_owner
{
    png_image image;
    png_image_owner()
    {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~png_image_owner() { png_image_free(&image); }
    png_image_owner(const png_image_owner&) = delete;
    png_image_owner& operator=(const png_image_owner&) = delete;
};

}  // namespace atlas
}  // namespace qov

#endif
