/* Whole files to and from caller-owned byte buffers. */
#include "cimglib/qovcimglib4_intl.h"

#include <stdio.h>

#define BINFILE_CHUNK 4096

/* Length of an open file (position restored to the start), -1 when it cannot be measured. */
static long _intl_file_length(FILE *f)
{
    if (fseek(f, 0, SEEK_END) != 0)
        return -1;
    long len = ftell(f);
    if (fseek(f, 0, SEEK_SET) != 0)
        return -1;
    return len;
}

int32_t qovcimglib4_readbinfile(const char *path, unsigned char *buffer, long buflen, long *count)
{
    if (path == NULL)
        return qovcimglib4_failure;
    FILE *f = fopen(path, "rb");
    if (f == NULL)
    {
        printf("qovcimglib4_readbinfile:: could not open %s for reading.\n", path);
        return qovcimglib4_failure;
    }
    /* The length is measured only when there is a buffer to fill, so a null buffer or a buflen of
       0 or less returns failure even for an empty file. */
    long filelen = buffer != NULL && buflen > 0 ? _intl_file_length(f) : -1;
    if (filelen < 0)
    {
        fclose(f);
        return qovcimglib4_failure;
    }
    /* A file longer than the buffer is cut to the buffer's length. */
    long want = filelen < buflen ? filelen : buflen;
    long done = 0;
    while (done < want)
    {
        /* Each read takes at most BINFILE_CHUNK bytes; for want = 10000 the chunks are 4096, 4096
           and 1808. */
        size_t chunk = (size_t)(want - done < BINFILE_CHUNK ? want - done : BINFILE_CHUNK);
        size_t got = fread(buffer + done, 1, chunk, f);
        done += (long)got;
        /* A short read ends the loop, and the call still succeeds, with *count holding the bytes
           actually read. */
        if (got != chunk)
            break;
    }
    if (count != NULL)
        *count = done;
    fclose(f);
    return qovcimglib4_success;
}

int32_t qovcimglib4_writebinfile(const char *path, const unsigned char *bytes, long length)
{
    if (path == NULL || length < 0 || (bytes == NULL && length > 0))
        return qovcimglib4_failure;
    FILE *f = fopen(path, "w+b");
    if (f == NULL)
    {
        printf("qovcimglib4_writebinfile:: could not open %s for writing.\n", path);
        return qovcimglib4_failure;
    }
    /* A length of 0 writes nothing but still leaves the file created or truncated to zero bytes. */
    int ok = length == 0 || fwrite(bytes, 1, (size_t)length, f) == (size_t)length;
    /* Buffered bytes are flushed at close, so a failing fclose also counts as a failed write. */
    if (fclose(f) != 0)
        ok = 0;
    return ok ? qovcimglib4_success : qovcimglib4_failure;
}
