#include "tools/qovatlas/render_png.hpp"

#include <cstdio>
#include <cstring>

#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace cli
{

atlas::png_layout render_png_layout(const qovimage& image)
{
    const atlas::png_layout smallest = atlas::smallest_png_layout(image);
    return smallest == atlas::png_layout::grey ? atlas::png_layout::grey_alpha : smallest;
}

atlas::status write_png(const char* path, atlas::png_layout layout, qovimage* image, int* error)
{
    if (error != nullptr) *error = 0;
    if (path == nullptr || image == nullptr || image->data == nullptr)
        return atlas::status::bad_argument;
    atlas::png_bytes png;
    // The layout came from render_png_layout, which holds every pixel by construction.
    const atlas::status s = atlas::encode_fitting_png_consuming(image, layout, &png);
    if (s != atlas::status::ok) return s;

    atomic_file file;
    bool ok = std::strcmp(path, "-") == 0 ? file.open_stdout() : file.open(path);
    if (ok) {
        const bool wrote = std::fwrite(png.data.get(), 1, png.size, file.stream()) == png.size;
        const bool finished = file.finish();  // closes even after a short write, keeping errno
        ok = wrote && finished && file.publish();
    }
    if (error != nullptr) *error = ok ? 0 : file.error();
    return ok ? atlas::status::ok : atlas::status::write_failed;
}

}  // namespace cli
}  // namespace qov
