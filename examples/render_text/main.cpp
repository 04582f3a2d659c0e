// A consumer of the installed libraries: loads an atlas, lays out a string and writes it as an
// image. Links qov::fontruntime (CMake) or qovfontruntime (pkg-config) and nothing of FreeType.
//   render_text ATLAS "TEXT" OUT.png

#include <cstdio>
#include <cstring>

#include <font/atlas/atlas_file.hpp>
#include <font/text/layout.hpp>
#include <font/text/raster.hpp>
#include <imglib/qovcppimglib4_imagefile.hpp>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_text ATLAS TEXT OUT.png\n");
        return 2;
    }
    qov::atlas::atlas atlas;
    qov::atlas::status s = qov::atlas::load(argv[1], &atlas);
    if (s != qov::atlas::status::ok) {
        std::fprintf(stderr, "render_text: %s: %s\n", argv[1], qov::atlas::to_string(s));
        return 1;
    }
    qov::text::layout_options options;  // the atlas's own size, kerning on, left-aligned
    qov::text::layout_result laid;
    s = qov::text::layout(argv[2], std::strlen(argv[2]), atlas, options, &laid);
    if (s != qov::atlas::status::ok) {
        std::fprintf(stderr, "render_text: layout: %s\n", qov::atlas::to_string(s));
        return 1;
    }
    qov::text::raster_options look;  // white on transparent
    look.margin = 4;
    qov::qovimage image;
    s = qov::text::render(laid, atlas, look, &image);
    if (s != qov::atlas::status::ok) {
        std::fprintf(stderr, "render_text: render: %s\n", qov::atlas::to_string(s));
        return 1;
    }
    std::printf("%ld glyphs on %d line(s), image %d x %d\n", laid.glyphs.size(), laid.lines,
                image.Nx, image.Ny);
    return qov::write_image(argv[3], &image) == qov::qovimage_success ? 0 : 1;
}
