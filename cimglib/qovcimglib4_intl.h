/* Internals shared by the library's source units: inline pixel access for the codecs, the size
 * limit of the record, and the whole-file routines. Nothing here is exported. */
#ifndef QOVCIMGLIB4_INTL_H
#define QOVCIMGLIB4_INTL_H

#include "cimglib/qovcimglib4.h"

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* Pixel offsets are signed 32-bit, so width*height*4 must stay below this. */
#define QOVCIMGLIB4_MAXBYTES ((int64_t)1 << 31)

/* True when a picture of w x h pixels (both >= 0) fits the record. */
static inline int _intl_size_fits(int64_t w, int64_t h)
{
    return w >= 0 && h >= 0 && (w == 0 || h <= (QOVCIMGLIB4_MAXBYTES - 1) / 4 / w);
}

/* True when a byte count fits the interface's long, which has only 32 bits on Windows: a longer
 * PNG stream is refused as a whole rather than reported with a cut length. */
static inline int _intl_long_fits(uint64_t n)
{
    return n <= (uint64_t)LONG_MAX;
}

static inline int _intl_valid_pos(const qovcimglib4_image *img, int32_t x, int32_t y)
{
    return img != NULL && img->data != NULL && x >= 0 && x < img->width && y >= 0 &&
           y < img->height;
}

static inline unsigned char *_intl_pixel(const qovcimglib4_image *img, int32_t x, int32_t y)
{
    return img->data + ((size_t)y * (size_t)img->width + (size_t)x) * 4u;
}

static inline void _intl_set_rgba(qovcimglib4_image *img, int32_t x, int32_t y, unsigned char r,
                                  unsigned char g, unsigned char b, unsigned char a)
{
    if (_intl_valid_pos(img, x, y))
    {
        unsigned char *p = _intl_pixel(img, x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
}

#ifdef __cplusplus
extern "C"
{
#endif

    /* Pixel buffers of n bytes (large ones on huge pages), uninitialised or zero-filled; NULL
     * when memory is short. Every record's pixels come from here and go back through
     * _intl_pixels_free. */
    void *_intl_pixels_alloc(size_t n);
    void *_intl_pixels_calloc(size_t n);
    void _intl_pixels_free(void *p);

    /* Replaces the pixels of img by buf (w*h*4 bytes from _intl_pixels_alloc or
     * _intl_pixels_calloc, owned from now on). */
    void _intl_image_adopt(qovcimglib4_image *img, int32_t w, int32_t h, unsigned char *buf);

    /* Whole-file helpers: 0 on success, -1 on failure. */
    int32_t qovcimglib4_readbinfile(const char *path, unsigned char *buffer, long buflen,
                                    long *count);
    int32_t qovcimglib4_writebinfile(const char *path, const unsigned char *bytes, long length);

    /* The writers, one per format: qovcimglib4_success when the whole
     * file was written and closed, else qovcimglib4_failure with the reason in errno (when the
     * C library gave one). They print what the exported writers print. */
    int32_t _intl_write_png(const char *path, const qovcimglib4_image *img);
    int32_t _intl_write_bmp(const char *path, const qovcimglib4_image *img);
    int32_t _intl_write_jpeg(const char *path, const qovcimglib4_image *img, int32_t quality);

    /* Closes a writer's output file and gives res, or failure when the file could not be
     * completed; a failed file is removed when it is a regular file, so no partial image stays
     * behind (a device or pipe named as the target is left alone). errno survives the removal. */
    int32_t _intl_wfile_finish(FILE *f, const char *path, int32_t res);

    /* The exported writers return nothing and leave their result in errno instead: 0 when the
     * file was written, the reason otherwise (EIO when there is none). They clear errno before
     * writing and call this last. */
    void _intl_report_write(int32_t res);

#ifdef __cplusplus
}
#endif

#endif
