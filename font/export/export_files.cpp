// Page image encoding and the all-or-none write of an export's files.

#include "font/export/export_files.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "font/atlas/png_write.hpp"
#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace atlas
{

status page_png(const atlas& a, long p, int32_t width, int32_t height, std::string* out)
{
    if (out == nullptr || p < 0 || p >= a.pages.size()) return status::bad_argument;
    const qovimage& tex = a.pages[p].image;
    if (tex.Nx <= 0 || tex.Ny <= 0 || width < tex.Nx || height < tex.Ny)
        return status::bad_argument;
    qovimage page;
    if (page.resize(width, height) != qovimage_success) return status::no_memory;
    const int32_t channels = a.pages[p].channels;
    // An RGB page is opaque: past the texture it holds the farthest distance outside, as the
    // texture does around its glyphs.
    if (channels == 3) page.setall(qovpixel(0, 0, 0, 255));
    const bool alpha_only = channels == 1;
    for (int32_t y = 0; y < tex.Ny; y++) {
        const unsigned char* src = tex.data + 4 * (size_t)y * tex.Nx;
        unsigned char* dst = page.data + 4 * (size_t)y * width;
        if (!alpha_only) {
            std::memcpy(dst, src, 4 * (size_t)tex.Nx);
            continue;
        }
        for (int32_t x = 0; x < tex.Nx; x++) {
            dst[4 * x + 0] = dst[4 * x + 1] = dst[4 * x + 2] = 255;
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }
    // One-channel pages are RGBA, as every page has been written: engines read them as colour
    // and alpha. An msdf page is RGB and an mtsdf page RGBA, as msdf-atlas-gen writes them.
    png_bytes png;
    const png_layout layout = channels == 3 ? png_layout::rgb : png_layout::rgba;
    const status s = encode_png_consuming(&page, layout, &png);
    if (s != status::ok) return s;
    try {
        out->assign((const char*)png.data.get(), png.size);
    } catch (const std::bad_alloc&) {
        return status::no_memory;
    }
    return status::ok;
}

namespace
{

bool write_whole(atomic_file* f, const std::string& bytes)
{
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f->stream()) == bytes.size();
    const bool finished = f->finish();  // closes even after a failed write, keeping its errno
    return wrote && finished;
}

}  // namespace

status write_all_or_none(const std::vector<output_file>& files, write_failure* failed)
{
    const size_t n = files.size();
    std::unique_ptr<atomic_file[]> out(new (std::nothrow) atomic_file[n]);
    if (out == nullptr) return status::no_memory;
    bool published = false;
    auto failure = [&](size_t i) {
        if (failed != nullptr) *failed = write_failure{files[i].path, out[i].error(), published};
        return status::write_failed;
    };
    // Every temporary complete before anything existing is touched; a device is only opened
    // (and so written) once they are.
    std::vector<bool> is_direct(n, false);
    for (size_t i = 0; i < n; i++) {
        is_direct[i] = written_in_place(files[i].path.c_str());
        if (is_direct[i]) continue;
        if (!out[i].open(files[i].path.c_str()) || !write_whole(&out[i], files[i].bytes))
            return failure(i);
    }
    for (size_t i = 0; i < n; i++)
        if (!is_direct[i] && !out[i].replaceable()) return failure(i);
    for (size_t i = 0; i < n; i++) {
        if (!is_direct[i]) continue;
        if (!out[i].open(files[i].path.c_str()) || !write_whole(&out[i], files[i].bytes))
            return failure(i);
        published = true;
    }
    for (size_t i = 0; i < n; i++) {
        if (!out[i].publish()) return failure(i);
        published = true;
    }
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
