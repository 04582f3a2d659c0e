#include "foundation/qovatomicfile.hpp"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qov
{

atomic_file::~atomic_file() { discard(); }

bool atomic_file::open(const char* target)
{
    discard();
    if (target == nullptr || *target == 0) return false;
    target_path = target;
    const size_t slash = target_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target_path.substr(0, slash + 1);
    temp_path = dir + ".qovtmp-XXXXXX";
    const int fd = mkstemp(&temp_path[0]);
    if (fd < 0) {
        temp_path.clear();
        return false;
    }
    // mkstemp makes the file private (0600); give it the permissions a plain fopen would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temp_path.c_str());
        temp_path.clear();
        return false;
    }
    return true;
}

bool atomic_file::commit()
{
    if (file == nullptr) return false;
    bool ok = std::ferror(file) == 0 && std::fflush(file) == 0;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (ok) ok = std::rename(temp_path.c_str(), target_path.c_str()) == 0;
    if (!ok) unlink(temp_path.c_str());
    temp_path.clear();
    return ok;
}

void atomic_file::discard()
{
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!temp_path.empty()) unlink(temp_path.c_str());
    temp_path.clear();
}

}  // namespace qov
