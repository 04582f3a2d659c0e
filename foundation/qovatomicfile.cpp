#include "foundation/qovatomicfile.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/qovtempregistry.hpp"

namespace qov
{

namespace
{

// The folder part of a path with its slash ("dir/" of "dir/name"), "" for a bare name.
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Blocks the cleanup signals while a temporary file is created and registered, so a signal
// never finds a file that is not yet on the list.
class signals_held
{
  public:
    signals_held()
    {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGINT);
        sigaddset(&s, SIGTERM);
        sigaddset(&s, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &s, &saved);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

  private:
    sigset_t saved;
};

// The descriptor a name such as /dev/stdout, /dev/fd/N or /proc/self/fd/N stands for, else -1.
// Those are written through the descriptor the program was given, as a shell's redirection
// would be: following their links leads to names like "pipe:[1234]" or to a file the shell
// opened for appending.
int inherited_descriptor(const char* path)
{
    const char* const named[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd < 3; fd++)
        if (std::strcmp(path, named[fd]) == 0) return fd;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(path, prefix, n) != 0) continue;
        const char* digits = path + n;
        if (*digits == 0 || std::strlen(digits) > 9 ||
            std::strspn(digits, "0123456789") != std::strlen(digits))
            return -1;
        return std::atoi(digits);
    }
    return -1;
}

}  // namespace

bool resolve_links(const char* path, std::string* out)
{
    std::string p = path;
    for (int hops = 0; hops <= 40; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return true;
        }
        std::string link(st.st_size > 0 ? (size_t)st.st_size + 1 : 4096, '\0');
        const ssize_t n = readlink(p.c_str(), &link[0], link.size());
        if (n < 0 || (size_t)n >= link.size()) return false;
        link.resize((size_t)n);
        p = link[0] == '/' ? link : folder_of(p) + link;
    }
    errno = ELOOP;
    return false;
}

bool written_in_place(const char* target)
{
    if (target == nullptr) return false;
    if (inherited_descriptor(target) >= 0) return true;
    std::string path;
    struct stat st;
    return resolve_links(target, &path) && stat(path.c_str(), &st) == 0 &&
           !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

atomic_file::~atomic_file() { discard(); }

bool atomic_file::fail(int err)
{
    last_error = err;
    return false;
}

bool atomic_file::open(const char* target)
{
    discard();
    last_error = 0;
    if (target == nullptr || *target == 0) return fail(EINVAL);
    const int inherited = inherited_descriptor(target);
    if (inherited >= 0) {
        target_path = target;
        const int fd = fcntl(inherited, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return fail(errno);
        return open_direct(fd);
    }
    if (!resolve_links(target, &target_path)) return fail(errno);
    struct stat st;
    const bool exists = stat(target_path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe takes the bytes as they come; replacing it would destroy it.
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        const int fd = ::open(target_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        return open_direct(fd);
    }
    temp_path = folder_of(target_path) + ".qovtmp-XXXXXX";
    int fd = -1;
    {
        signals_held held;
        fd = mkstemp(&temp_path[0]);
        if (fd >= 0) temp_registry_add(temp_path.c_str());
    }
    if (fd < 0) {
        temp_path.clear();
        return fail(errno);
    }
    if (exists) {
        // The replacement keeps what the user set on the file it replaces.
        fchmod(fd, st.st_mode & 0777);
        // Only root may give a file away; anyone else's replacement is simply their own.
        const int given = fchown(fd, st.st_uid, st.st_gid);
        (void)given;
    } else {
        // mkstemp makes the file private (0600); give it the permissions a plain fopen would.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int err = errno;
        close(fd);
        discard();
        return fail(err);
    }
    return true;
}

bool atomic_file::open_direct(int fd)
{
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int err = errno;
        close(fd);
        return fail(err);
    }
    direct_mode = true;
    return true;
}

bool atomic_file::open_stdout()
{
    discard();
    last_error = 0;
    target_path = "standard output";
    file = stdout;
    direct_mode = is_stdout = true;
    return true;
}

bool atomic_file::finish()
{
    if (finished) return last_error == 0;
    if (file == nullptr) return fail(last_error != 0 ? last_error : EBADF);
    // A write that failed earlier left its reason in errno; a failing flush or close sets it.
    int err = 0;
    if (std::ferror(file) != 0)
        err = errno != 0 ? errno : EIO;
    else if (std::fflush(file) != 0)
        err = errno != 0 ? errno : EIO;
    if (!is_stdout && std::fclose(file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    const bool ok = err == 0;
    file = nullptr;
    finished = true;
    if (ok) return true;
    if (!temp_path.empty()) {
        unlink(temp_path.c_str());
        temp_registry_remove(temp_path.c_str());
        temp_path.clear();
    }
    return fail(err);
}

bool atomic_file::publish()
{
    if (!finished && !finish()) return false;
    if (last_error != 0) return false;
    if (direct_mode) return true;
    if (temp_path.empty()) return fail(EBADF);
    const bool ok = std::rename(temp_path.c_str(), target_path.c_str()) == 0;
    const int err = errno;
    if (!ok) unlink(temp_path.c_str());
    temp_registry_remove(temp_path.c_str());
    temp_path.clear();
    return ok ? true : fail(err);
}

bool atomic_file::replaceable()
{
    if (direct_mode) return true;
    struct stat st, folder;
    if (lstat(target_path.c_str(), &st) != 0) return errno == ENOENT ? true : fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    const std::string dir = folder_of(target_path);
    if (stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return fail(errno);
    // In a sticky folder only the file's or the folder's owner (or root) may replace a file.
    const uid_t me = geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && folder.st_uid != me)
        return fail(EPERM);
    return true;
}

void atomic_file::discard()
{
    if (file != nullptr && !is_stdout) std::fclose(file);
    file = nullptr;
    if (!temp_path.empty()) {
        unlink(temp_path.c_str());
        temp_registry_remove(temp_path.c_str());
    }
    temp_path.clear();
    direct_mode = finished = is_stdout = false;
}

}  // namespace qov
