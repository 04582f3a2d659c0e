/*
 * Holds the command functions of the older font tools. One builds an atlas from four face files,
 * adding the fixed code-point ranges of each typeface to one family; it then runs the family's
 * calculations and builds and saves the atlas. Another loads an atlas and writes its texture as an
 * image. Each command returns 0, 1 or 2 and puts a line on standard error when no file is written.
 */
#include "tools/qovfontconverter4_convertfontatlas.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "font/qovcppfont4_fontfamily.hpp"
#include "font/qovfontconverter4_freetypeffloader.hpp"
#include "foundation/qovstring4_class.hpp"
#include "imglib/qovcppimglib4_imagefile.hpp"

namespace qov
{
namespace font4
{

// Used when the size argument is not a number or is out of range.
static const int _localdefaultcharheight = 15;

// The code-point ranges of every face, upper bounds excluded.
static const uint32_t _localranges[5][2] = {
    {0, 256}, {256, 512}, {880, 1023}, {1136, 1279}, {1424, 1439}};

int convertfontatlas_parsecharheight(const char* text)
{
    // strtonum yields NaN for text that is not a number, and the default is then used.
    const double v = qovstring(text).strtonum();
    if (std::isnan(v)) return _localdefaultcharheight;
    const double t = std::trunc(v);
    // Truncation toward zero applies first: "12.9" gives 12 and "-0.5" gives 0 (the -0.0 is not
    // below 0.0), while "-1" gives 15. "0" is accepted as 0.
    if (t < 0.0 || t > (double)INT32_MAX) return _localdefaultcharheight;
    return (int)t;
}

// Loads the five ranges of one face into the family under typeface t; the face is opened once.
static int _localaddface(qovfontfamily* family, freetype_fontfaceloader* loader,
                         qovglyphrange* scratch, const char* path, int32_t t)
{
    // A face that does not open ends the build before any of its ranges is added.
    if (loader->open(path) != qovfont4_success) return qovfont4_failure;
    // Each pass loads one range at the family's charheight, from r[0] up to but excluding r[1].
    for (const uint32_t* r : _localranges) {
        if (loader->load_glyphrange(family->charheight, r[0], r[1], scratch) != qovfont4_success)
            return qovfont4_failure;
        // Set after loading, because load_glyphrange refills scratch for each range.
        scratch->typefacetype = t;
        family->addrange(*scratch);
    }
    loader->close();
    return qovfont4_success;
}

int convertfontatlas_build(const char* const facepaths[4], int charheight, qovfontatlas* atlas)
{
    qovfontfamily family;
    family.charheight = charheight;
    freetype_fontfaceloader loader;
    qovglyphrange scratch;
    static const int32_t typefaces[4] = {typefacetype_normal, typefacetype_bold,
                                         typefacetype_italic, typefacetype_bolditalic};
    // Faces go in the fixed order normal, bold, italic, bold italic, and the first failure stops
    // the build.
    for (int i = 0; i < 4; i++)
        if (_localaddface(&family, &loader, &scratch, facepaths[i], typefaces[i]) !=
            qovfont4_success)
            return qovfont4_failure;
    // Runs after every range has been added and before the atlas is built from the family.
    family.docalculations();
    if (family.build_fontatlas(atlas) != qovfont4_success) return qovfont4_failure;
    // With charheight 15, 0.5 * 15 = 7.5 truncates to a spacewidth of 7, which gives a tabwidth of
    // 21.
    atlas->rendercontrol.spacewidth = (int32_t)(0.5 * charheight);
    atlas->rendercontrol.tabwidth = 3 * atlas->rendercontrol.spacewidth;
    return qovfont4_success;
}

int convertfontatlas_v1(int argc, char** argv)
{
    // argv[0] is the program, so the four faces, the size and the output file need argc of at
    // least 7.
    if (argc < 7) {
        std::puts("qovmakefontatlas v1 use:");
        std::puts("qovmakefontatlas v1 [normalfont] [boldfont] [italicfont] [bolditalicfont] "
                  "[charheight (integer)] [outputfile]");
        return command_usage;
    }
    const qovstring faces[4] = {argv[1], argv[2], argv[3], argv[4]};
    const qovstring sizearg = argv[5];
    const qovstring outpath = argv[6];
    const char* const facepaths[4] = {faces[0].cstring, faces[1].cstring, faces[2].cstring,
                                      faces[3].cstring};
    // Never a usage error: an unreadable size falls back to 15.
    const int charheight = convertfontatlas_parsecharheight(sizearg.cstring);

    qovfontatlas atlas;
    if (convertfontatlas_build(facepaths, charheight, &atlas) != qovfont4_success) {
        // Flushes standard output first, so the lines appear in order when both streams share one
        // terminal or file.
        std::fflush(stdout);
        std::fprintf(stderr, "qovmakefontatlas: no atlas written: the faces could not be "
                             "loaded or laid out in a texture.\n");
        return command_failed;
    }
    if (atlas.save(outpath.cstring) != qovfont4_success) {
        std::fflush(stdout);
        std::fprintf(stderr, "qovmakefontatlas: no atlas written to %s.\n", outpath.cstring);
        return command_failed;
    }
    return command_done;
}

int convertfontatlas_writeimage(const char* path, qovimage* image)
{
    return write_image(path, image) == qovimage_success ? qovfont4_success : qovfont4_failure;
}

int dumpfontatlastexture(int argc, char** argv)
{
    // Needs the input atlas path and the output image path after the program name.
    if (argc < 3) {
        std::puts("qovdumpfontatlastexture use:");
        std::puts("qovdumpfontatlastexture [fontatlasfile in] [imagefile out]");
        return command_usage;
    }
    const qovstring inpath = argv[1];
    const qovstring outpath = argv[2];
    qovfontatlas atlas;
    if (atlas.load(inpath.cstring) != qovfont4_success) {
        std::printf("File %s failed to load.\n", inpath.cstring);
        std::fflush(stdout);
        std::fprintf(stderr, "qovdumpfontatlastexture: no image written: %s is not a readable "
                             "atlas file.\n",
                     inpath.cstring);
        return command_failed;
    }
    // Writes only the atlas's texture; the format follows the extension of the output path.
    if (convertfontatlas_writeimage(outpath.cstring, &atlas.texture) != qovfont4_success) {
        std::fflush(stdout);
        std::fprintf(stderr, "qovdumpfontatlastexture: the image %s was not written.\n",
                     outpath.cstring);
        return command_failed;
    }
    return command_done;
}

}  // namespace font4
}  // namespace qov
