#ifndef QOVATOMICFILE_HPP
#define QOVATOMICFILE_HPP

// An output file that never destroys what it replaces. A regular file (or a new one) is written
// under a temporary name in its folder and renamed over the target only on commit, so readers see
// the old file or the whole new one, never a part. A symbolic link is followed: the file it
// points to is replaced that way, the link stays. A device, pipe or socket is written to
// directly and is never replaced, and so are /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N, through the descriptor the program holds.

#include <cstdio>
#include <string>

namespace qov
{

class atomic_file
{
  public:
    atomic_file() = default;
    ~atomic_file();  // discards what was not committed
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    // Follows symbolic links from target, then opens the device directly or creates a fresh
    // temporary file (mkstemp, so no leftover of a crashed run is in the way) beside the file.
    // A replaced file's permissions are kept. False when nothing can be opened; error() says why.
    bool open(const char* target);
    // Writes to standard output, which is flushed but never closed.
    bool open_stdout();
    // The stream to write to; null before open or after commit or discard.
    FILE* stream() const { return file; }

    // Closes the stream and renames the temporary file over the target. True only when every
    // write, the flush, the close and the rename succeeded; otherwise the temporary file is
    // removed and the target is untouched (a device may have taken part of the bytes).
    bool commit() { return finish() && publish(); }
    // The two steps of commit, for a set of files that are published together: finish flushes
    // and closes (the target is still untouched); publish renames.
    bool finish();
    bool publish();
    // Whether publish can be expected to replace the target: it is not a folder, and a sticky
    // folder (shared, such as /tmp) lets this user replace it. True for direct targets.
    bool replaceable();
    // Closes and removes the temporary file.
    void discard();

    // The file that is written (links followed), for messages.
    const std::string& target() const { return target_path; }
    // Whether the target is written directly (a device, pipe or standard output).
    bool direct() const { return direct_mode; }
    // The errno of the last failure, 0 if none.
    int error() const { return last_error; }

  private:
    bool fail(int err);
    bool open_direct(int fd);  // takes fd

    FILE* file = nullptr;
    std::string target_path;
    std::string temp_path;
    bool direct_mode = false;
    bool finished = false;
    bool is_stdout = false;
    int last_error = 0;
};

// Resolves symbolic links from path (relative links from their own folder) until a name that is
// not a link, which may not exist yet. False for a loop or a chain longer than 40 links.
bool resolve_links(const char* path, std::string* out);

// Whether atomic_file writes target in place: it (links followed) is a device, pipe or socket.
bool written_in_place(const char* target);

// Installs handlers for SIGINT, SIGTERM and SIGHUP (where they are not ignored) that remove the
// temporary files of every atomic_file not yet committed, then end the process as the signal
// would. For programs; a library never calls it.
void remove_temporaries_on_signals();

}  // namespace qov

#endif
