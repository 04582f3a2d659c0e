#ifndef QOVATOMICFILE_HPP
#define QOVATOMICFILE_HPP

// A file written under a temporary name in its target's folder and renamed over the target only
// on commit, so that readers see the old file or the whole new one, never a part.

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

    // Creates a fresh temporary file (mkstemp, so no leftover of a crashed run is in the way)
    // beside target; false when it cannot be created.
    bool open(const char* target);
    // The stream to write to; null before open or after commit or discard.
    FILE* stream() const { return file; }
    // Closes the stream and renames the temporary file over the target. True only when every
    // write, the flush, the close and the rename succeeded; otherwise the temporary file is
    // removed and the target is untouched.
    bool commit();
    // Closes and removes the temporary file.
    void discard();

  private:
    FILE* file = nullptr;
    std::string target_path;
    std::string temp_path;
};

}  // namespace qov

#endif
