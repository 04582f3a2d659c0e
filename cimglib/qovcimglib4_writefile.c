/* What every image writer does with its output file once the encoder is done, and how the
 * exported writers, which return nothing, hand their result to the caller. */
#include "cimglib/qovcimglib4_intl.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

static int _intl_is_regular(FILE *f)
{
    struct stat st;
    return fstat(fileno(f), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

int32_t _intl_wfile_finish(FILE *f, const char *path, int32_t res)
{
    /* A device or a pipe named as the target is never removed, only a file we truncated. */
    const int regular = _intl_is_regular(f);
    if (ferror(f))
        res = qovcimglib4_failure;
    if (fclose(f) != 0)  /* the last buffered bytes go out here */
        res = qovcimglib4_failure;
    if (res != qovcimglib4_success && regular)
    {
        const int err = errno;
        remove(path);
        errno = err;
    }
    return res;
}

void _intl_report_write(int32_t res)
{
    if (res == qovcimglib4_success)
        errno = 0;
    else if (errno == 0)
        errno = EIO;
}
