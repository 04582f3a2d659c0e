// Page image encoding and the all-or-none write of an export's files.

#include "font/export/export_files.hpp"

#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>

#include "foundation/qovatomicfile.hpp"
#include "imglib/qovcppimglib4_pngbytes.hpp"

namespace qov
{
namespace atlas
{

status page_png(const atlas& a, std::string* out)
{
    if (out == nullptr) return status::bad_argument;
    const qovimage& tex = a.base.texture;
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
    const long needed = image_to_pngbytes_bytesneeded(&page);
    if (needed <= 0) return status::write_failed;
    out->assign((size_t)needed, '\0');
    long written = 0;
    if (image_to_pngbytes(&page, (unsigned char*)&(*out)[0], needed, &written) !=
            qovimage_success ||
        written != needed)
        return status::write_failed;
    return status::ok;
}

status write_all_or_none(const std::vector<output_file>& files)
{
    const size_t n = files.size();
    std::unique_ptr<atomic_file[]> temps(new (std::nothrow) atomic_file[n]);
    if (temps == nullptr) return status::no_memory;
    for (size_t i = 0; i < n; i++) {
        if (!temps[i].open(files[i].path.c_str())) return status::write_failed;
        const std::string& b = files[i].bytes;
        FILE* f = temps[i].stream();
        if (std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fflush(f) != 0)
            return status::write_failed;
    }
    for (size_t i = 0; i < n; i++) {
        if (temps[i].commit()) continue;
        for (size_t j = 0; j < i; j++) unlink(files[j].path.c_str());
        return status::write_failed;
    }
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
