// qov_testrendertextfile: text file -> layout (rendertext_simple) -> mesh rasterizer -> image file.

#include "tools/qovfontconverter4_convertfontatlas.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "foundation/qovstring4_class.hpp"
#include "imglib/qovcppimglib4_imagefile.hpp"

namespace qov
{
namespace font4
{

// The program's own closing line on standard error, after whatever went to standard output.
static int _local_fail(int status, const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qov_testrendertextfile: %s\n", what);
    return status;
}

// The whole text file, CR LF read as LF. False when it cannot be opened or read.
static bool _local_readtext(const qovstring& path, qovstring* text)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path.cstring, ec)) return false;
    FILE* fp = std::fopen(path.cstring, "r");
    if (fp == nullptr) return false;
    const bool ok = freadtxtfile(fp, text) == qovstring_success && !std::ferror(fp);
    std::fclose(fp);
    return ok;
}

// Lays the text out at the atlas's own size and rasterizes it into image; the mesh lives only in
// here, so it is gone before the image is encoded.
static bool _local_layout_and_draw(const qovstring& text, const qovfontatlas& atlas,
                                   qovimage* image)
{
    rendertext_simple_pars pars;
    pars.textheight = (float)atlas.rendercontrol.lineheight;
    rendertext_simple_mesh mesh;
    if (rendertext_simple(text, atlas, pars, &mesh) != qovfont4_success) return false;
    int w = 0, h = 0;
    const int size = rendertext_imagesize(&mesh, &w, &h, nullptr, nullptr);
    rendertext_rendertoimg(&mesh, &atlas, image);
    if (size == rendertext_imagesize_toolarge) return false;
    if (size == rendertext_imagesize_novertex || w <= 0 || h <= 0) return true;
    return image->Nx == w && image->Ny == h;  // else the image could not be allocated
}

int testrendertextfile(int argc, char** argv)
{
    if (argc <= 3 || argv == nullptr) {
        // The usage line alone, as with the other programs: a line on standard error would run
        // on from it, since it ends without a line feed.
        std::printf("qov_testrendertextfile [textfilename] [fontatlasname] [outputimgname]");
        return command_usage;
    }
    const qovstring textname(argv[1]);
    const qovstring atlasname(argv[2]);
    const qovstring outname(argv[3]);

    qovstring text;
    if (!_local_readtext(textname, &text)) {
        std::printf("error: could not open %s as a textfile.\n", textname.cstring);
        return _local_fail(command_failed, "text file not read, no image written");
    }
    qovfontatlas atlas;
    if (atlas.load(atlasname.cstring) != qovfont4_success) {
        std::printf("error: could not open %s as a font file.\n", atlasname.cstring);
        return _local_fail(command_failed, "font atlas not read, no image written");
    }
    if (!rendertext_atlas_layoutable(atlas)) {
        std::printf("error: %s has no line height or no grid to lay text out with.\n",
                    atlasname.cstring);
        return _local_fail(command_failed, "text not laid out, no image written");
    }
    qovimage image;
    if (!_local_layout_and_draw(text, atlas, &image)) {
        return _local_fail(command_failed, "text not rendered, no image written");
    }
    if (convertfontatlas_writeimage(outname.cstring, &image) != qovfont4_success) {
        return _local_fail(command_failed, "image file not written");
    }
    return command_done;
}

}  // namespace font4
}  // namespace qov
