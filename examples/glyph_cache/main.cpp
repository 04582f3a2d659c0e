// A consumer of the installed libraries that cannot know its characters in advance: a chat
// log of Latin and CJK lines drawn through a glyph cache, one more line each frame. Each
// frame prints the texture rectangles a GPU would upload; the last frame is written as an
// image. Links qov::fontbuilder (CMake) or qovfontbuilder (pkg-config).
//   glyph_cache FONT OUT.png      (FONT holding Latin and CJK, e.g. WenQuanYi Micro Hei)

#include <cstdio>
#include <string>

#include <font/builder/glyph_cache.hpp>
#include <font/text/layout.hpp>
#include <font/text/raster.hpp>
#include <imglib/qovcppimglib4_imagefile.hpp>

namespace
{

const char* const chat[] = {
    "alice: Hello! Are we still meeting at the station?",
    "\xE5\xB0\x8F\xE6\x98\x8E: \xE6\x98\xAF\xE7\x9A\x84\xEF\xBC\x8C\xE4\xB8\x8B\xE5\x8D\x88"
    "\xE4\xB8\x89\xE7\x82\xB9\xE8\xA7\x81\xE3\x80\x82",
    "bob: AVAIL\xC3\x89" "E, caf\xC3\xA9 first? \xE2\x80\x94 Typography matters.",
    "\xE5\xA4\xAA\xE9\x83\x8E: \xE6\x9D\xB1\xE4\xBA\xAC\xE9\xA7\x85\xE3\x81\xAE\xE5\x8C\x97"
    "\xE5\x8F\xA3\xE3\x81\xA7\xE5\xBE\x85\xE3\x81\xA3\xE3\x81\xA6\xE3\x81\xBE\xE3\x81\x99\xE3"
    "\x80\x82",
    "alice: \xE5\xA5\xBD\xE7\x9A\x84 \xE2\x80\x94 see you at 3 pm (15:00).",
    "\xEB\xAF\xBC\xEC\xA4\x80: \xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94! "
    "\xEC\xA0\x80\xEB\x8F\x84 \xEA\xB0\x88\xEA\xB2\x8C\xEC\x9A\x94.",
    "bob: Hello again, station it is.",
};
const int lines = sizeof chat / sizeof chat[0];

int fail(const char* what, qov::atlas::status s)
{
    std::fprintf(stderr, "glyph_cache: %s: %s\n", what, qov::atlas::to_string(s));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyph_cache FONT OUT.png\n");
        return 2;
    }
    qov::atlas::cache_options options;  // aa, grows from 512 x 64 when full
    options.faces[0].path = argv[1];
    options.size = qov::atlas::size_from_pixels(24);
    options.width = 512;
    options.height = 64;
    qov::atlas::glyph_cache cache;
    qov::atlas::status s = cache.open(options);
    if (s != qov::atlas::status::ok) return fail(argv[1], s);

    std::string log;
    qov::text::layout_result laid;
    for (int frame = 0; frame < lines; frame++) {
        cache.next_frame();
        log += chat[frame];
        log += '\n';
        s = qov::text::layout(log.data(), log.size(), cache, qov::text::layout_options(), &laid);
        if (s != qov::atlas::status::ok) return fail("layout", s);
        qov::atlas::dirty_update changed;
        cache.take_dirty(&changed);
        long bytes = 0;
        for (long r = 0; r < changed.rects.size(); r++)
            bytes += (long)changed.rects[r].w * changed.rects[r].h;
        std::printf("frame %d: %ld glyphs drawn; %s%ld rectangle(s), %ld texels to upload:",
                    frame, laid.glyphs.size(), changed.resized ? "texture now " : "",
                    changed.rects.size(), bytes);
        if (changed.resized) std::printf(" %d x %d,", changed.width, changed.height);
        for (long r = 0; r < changed.rects.size(); r++) {
            const qov::atlas::rect& box = changed.rects[r];
            std::printf(" %dx%d@%d,%d", box.w, box.h, box.x, box.y);
        }
        std::printf("\n");
    }
    qov::text::raster_options look;  // black on white
    const unsigned char ink[4] = {0, 0, 0, 255}, paper[4] = {255, 255, 255, 255};
    for (int c = 0; c < 4; c++) {
        look.color[c] = ink[c];
        look.background[c] = paper[c];
    }
    look.margin = 4;
    qov::qovimage image;
    s = qov::text::render(laid, cache, look, &image);
    if (s != qov::atlas::status::ok) return fail("render", s);
    std::printf("image %d x %d\n", image.Nx, image.Ny);
    return qov::write_image(argv[2], &image) == qov::qovimage_success ? 0 : 1;
}
