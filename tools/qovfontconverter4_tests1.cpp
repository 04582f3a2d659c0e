/*
 * Self-checks for the font atlas: a field-by-field comparison, a build-save-load round trip, and a
 * sweep over every truncation of a saved atlas file. Each check returns qovfont4_success, or calls
 * _localdiffer, which prints one line naming what differed with an index and returns
 * qovfont4_failure. The round trip and the truncation sweep both end in fonttests1_atlases_equal,
 * so that comparison decides what counts as equal. fonttests1_truncations needs an atlas file that
 * loads whole, such as the one fonttests1_roundtrip writes.
 */
#include "tools/qovfontconverter4_tests1.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/qovfontconverter4_convertfontatlas.hpp"

namespace qov
{
namespace font4
{

static int _localdiffer(const char* what, long index)
{
    std::printf("fonttests1: atlases differ in %s (index %ld).\n", what, index);
    return qovfont4_failure;
}

int fonttests1_atlases_equal(const qovfontatlas& a, const qovfontatlas& b)
{
    const int32_t ha[] = {a.charheight, a.Nrows, a.Ncols, a.Nglyphs, a.Nfilled, a.TNx, a.TNy};
    const int32_t hb[] = {b.charheight, b.Nrows, b.Ncols, b.Nglyphs, b.Nfilled, b.TNx, b.TNy};
    // The reported index is the position in these arrays, so index 3 means Nglyphs differs and
    // index 6 means TNy.
    for (int i = 0; i < 7; i++)
        if (ha[i] != hb[i]) return _localdiffer("the header numbers", i);
    if (a.rendercontrol != b.rendercontrol) return _localdiffer("rendercontrol", 0);
    if (a.use_nochar != b.use_nochar) return _localdiffer("use_nochar", 0);
    if (a.nocharmetrics != b.nocharmetrics) return _localdiffer("nocharmetrics", 0);
    if (a.ranges.size() != b.ranges.size()) return _localdiffer("the range count", 0);
    for (long i = 0; i < a.ranges.size(); i++)
        if (a.ranges[i] != b.ranges[i]) return _localdiffer("a range", i);
    if (a.texture.Nx != b.texture.Nx || a.texture.Ny != b.texture.Ny)
        return _localdiffer("the texture size", 0);
    // Four bytes per texel: a 3 by 2 texture compares 24 bytes, and the sizes already match, so
    // both buffers are read to the same length.
    const long bytes = 4L * a.texture.Nx * a.texture.Ny;
    for (long i = 0; i < bytes; i++)
        if (a.texture.data[i] != b.texture.data[i]) return _localdiffer("texture byte", i);
    return qovfont4_success;
}

int fonttests1_roundtrip(const char* fontpath, int charheight, const char* atlaspath)
{
    const char* const faces[4] = {fontpath, fontpath, fontpath, fontpath};
    qovfontatlas built;
    if (convertfontatlas_build(faces, charheight, &built) != qovfont4_success)
        return _localdiffer("the build, which failed", 0);
    if (built.save(atlaspath) != qovfont4_success) return _localdiffer("the save, which failed", 0);
    qovfontatlas loaded;
    if (loaded.load(atlaspath) != qovfont4_success)
        return _localdiffer("the load, which failed", 0);
    return fonttests1_atlases_equal(built, loaded);
}

// The whole file in memory; *size gets its length.
static std::unique_ptr<unsigned char[]> _localreadfile(const char* path, long* size)
{
    std::unique_ptr<unsigned char[]> bytes;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return bytes;
    long n = -1;
    // If seeking or telling fails, n stays -1, the buffer stays null and *size gets -1.
    if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
    if (n >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        // One extra byte keeps the allocation non-empty for an empty file; a short read drops the
        // buffer so the caller sees failure.
        bytes.reset(new (std::nothrow) unsigned char[(size_t)n + 1]);
        if (bytes && std::fread(bytes.get(), 1, (size_t)n, f) != (size_t)n) bytes.reset();
    }
    std::fclose(f);
    *size = n;
    return bytes;
}

int fonttests1_truncations(const char* atlaspath, const char* scratchpath)
{
    long size = 0;
    std::unique_ptr<unsigned char[]> bytes = _localreadfile(atlaspath, &size);
    if (!bytes) return _localdiffer("the readable atlas file, which is missing", 0);
    qovfontatlas reference;
    if (reference.load(atlaspath) != qovfont4_success)
        return _localdiffer("the whole file, which does not load", 0);
    // Every proper prefix is tried, from the empty file up to size minus one bytes.
    for (long n = 0; n < size; n++) {
        FILE* f = std::fopen(scratchpath, "wb");
        if (f == nullptr) return _localdiffer("the scratch file, which cannot be made", n);
        // With n zero nothing is written, which leaves an empty scratch file.
        const bool written = n == 0 || std::fwrite(bytes.get(), 1, (size_t)n, f) == (size_t)n;
        if (std::fclose(f) != 0 || !written)
            return _localdiffer("the scratch file, which cannot be written", n);
        // Loading into a copy of the reference makes any change a failed load leaves behind show
        // up in the comparison below.
        qovfontatlas loading = reference;
        if (loading.load(scratchpath) != qovfont4_failure)
            return _localdiffer("a truncated file that loaded", n);
        if (fonttests1_atlases_equal(loading, reference) != qovfont4_success)
            return _localdiffer("an atlas changed by a failed load", n);
    }
    return qovfont4_success;
}

}  // namespace font4
}  // namespace qov
