// Page image encoding and the all-or-none write of an export's files.

#include "font/export/export_files.hpp"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "font/atlas/png_write.hpp"
#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace atlas
{

status page_png(const atlas& a, std::string* out)
{
    if (out == nullptr) return status::bad_argument;
    if (a.pages.size() == 0) return status::bad_argument;
    const qovimage& tex = a.pages[0].image;
    if (tex.Nx <= 0 || tex.Ny <= 0) return status::bad_argument;
    qovimage page;
    if (page.resize(tex.Nx, tex.Ny) != qovimage_success) return status::no_memory;
    const long pixels = (long)tex.Nx * tex.Ny;
    for (long p = 0; p < pixels; p++) {
        page.data[4 * p + 0] = 255;
        page.data[4 * p + 1] = 255;
        page.data[4 * p + 2] = 255;
        page.data[4 * p + 3] = tex.data[4 * p + 3];
    }
    // RGBA, as every page has been written: engines read it as colour and alpha.
    png_bytes png;
    const status s = encode_png_consuming(&page, png_layout::rgba, &png);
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
