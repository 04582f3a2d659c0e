/* PNG files and PNG bytes in memory, through libpng's simplified png_image interface. */
#include "cimglib/qovcimglib4_intl.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void _intl_png_setup(png_image *pimg)
{
    memset(pimg, 0, sizeof(*pimg));
    pimg->version = PNG_IMAGE_VERSION;
}

/* Descriptor for encoding img as 8-bit RGBA; an empty record gives a zero-sized one, which
 * libpng refuses. */
static void _intl_png_setup_write(png_image *pimg, const qovcimglib4_image *img)
{
    _intl_png_setup(pimg);
    if (img != NULL && img->width > 0 && img->height > 0)
    {
        pimg->width = (png_uint_32)img->width;
        pimg->height = (png_uint_32)img->height;
    }
    pimg->format = PNG_FORMAT_RGBA;
}

static const void *_intl_png_pixels(const qovcimglib4_image *img)
{
    return (img != NULL && img->width > 0 && img->height > 0) ? img->data : NULL;
}

/* After a successful begin-read: decodes into a fresh RGBA buffer (NULL when libpng fails). */
static unsigned char *_intl_png_finish(png_image *pimg)
{
    pimg->format = PNG_FORMAT_RGBA;
    unsigned char *buf = (unsigned char *)_intl_pixels_alloc(PNG_IMAGE_SIZE(*pimg));
    if (buf == NULL)
        return NULL;
    if (!png_image_finish_read(pimg, NULL, buf, 0, NULL))
    {
        _intl_pixels_free(buf);
        return NULL;
    }
    return buf;
}

/* libpng reads every chunk before the image data whole, and for some of them (text, profiles)
 * first allocates and clears as many bytes as the chunk's length field claims: a stream of a few
 * hundred bytes that claims a gigabyte-long chunk cost a gigabyte and seconds of work before it
 * failed with a read error. The walk below refuses such a stream before libpng sees it. */

/* Copies the 8 bytes at pos into out; 0 when the source cannot deliver them. */
typedef int (*_intl_png_peek)(void *source, uint64_t pos, unsigned char out[8]);

/* 0 when the stream starts with the PNG signature and an ancillary chunk before the first IDAT
 * claims more data and CRC bytes than the size-byte stream holds after its header; 1 otherwise.
 * Every other fault is left to libpng, which reports it as before (critical chunks it skips or
 * refuses without allocating, lengths above 2^31 - 1 it refuses outright). */
static int _intl_png_chunks_fit(_intl_png_peek peek, void *source, uint64_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char idat[4] = {'I', 'D', 'A', 'T'};
    unsigned char h[8];
    if (!peek(source, 0, h) || memcmp(h, signature, 8) != 0)
        return 1;
    for (uint64_t pos = 8; pos + 8 <= size && peek(source, pos, h);)
    {
        uint32_t len = ((uint32_t)h[0] << 24) | ((uint32_t)h[1] << 16) | ((uint32_t)h[2] << 8) |
                       (uint32_t)h[3];
        if (memcmp(h + 4, idat, 4) == 0 || len > 0x7FFFFFFFu)
            return 1;
        const int ancillary = (h[4] & 0x20) != 0;
        if (ancillary && (uint64_t)len + 4 > size - pos - 8)
            return 0;
        pos += 12 + (uint64_t)len;
    }
    return 1;
}

typedef struct _intl_png_membytes
{
    const unsigned char *bytes;
    size_t n;
} _intl_png_membytes;

static int _intl_png_peek_memory(void *source, uint64_t pos, unsigned char out[8])
{
    const _intl_png_membytes *m = (const _intl_png_membytes *)source;
    if (pos > m->n || m->n - pos < 8)
        return 0;
    memcpy(out, m->bytes + pos, 8);
    return 1;
}

/* pos stays below the size ftell measured, so it fits a long. */
static int _intl_png_peek_file(void *source, uint64_t pos, unsigned char out[8])
{
    FILE *f = (FILE *)source;
    return fseek(f, (long)pos, SEEK_SET) == 0 && fread(out, 1, 8, f) == 8;
}

/* The walk over a file; 1 when the file cannot be opened or measured (libpng then says why). */
static int _intl_png_file_chunks_fit(const char *path)
{
    FILE *f = path != NULL ? fopen(path, "rb") : NULL;
    if (f == NULL)
        return 1;
    int fits = 1;
    if (fseek(f, 0, SEEK_END) == 0)
    {
        long size = ftell(f);
        if (size > 0)
            fits = _intl_png_chunks_fit(_intl_png_peek_file, f, (uint64_t)size);
    }
    fclose(f);
    return fits;
}

void qovcimglib4_readimage_png(const char *path, qovcimglib4_image *img)
{
    if (img == NULL)
        return;
    png_image pimg;
    _intl_png_setup(&pimg);
    int begun = _intl_png_file_chunks_fit(path);
    if (!begun) /* libpng's own words for a stream that ends inside a chunk */
        snprintf(pimg.message, sizeof(pimg.message), "%s", "Read Error");
    else
        begun = png_image_begin_read_from_file(&pimg, path);
    if (!begun)
    {
        printf("readimage_png: error: %s\n", pimg.message);
        png_image_free(&pimg);
        qovcimglib4_image_resize(img, 0, 0);
        return;
    }
    if (!_intl_size_fits(pimg.width, pimg.height))
    {
        printf("readimage_png: error: %s is too large (%u x %u pixels).\n", path,
               (unsigned)pimg.width, (unsigned)pimg.height);
        png_image_free(&pimg);
        return;
    }
    /* The decoded buffer already has the record's layout, so it becomes the image's pixels. */
    unsigned char *buf = _intl_png_finish(&pimg);
    if (buf != NULL)
        _intl_image_adopt(img, (int32_t)pimg.width, (int32_t)pimg.height, buf);
    png_image_free(&pimg);
}

int32_t _intl_write_png(const char *path, const qovcimglib4_image *img)
{
    /* As png_image_write_to_file, which would remove whatever it failed on, a device too. An
     * empty image is refused before the file is touched. */
    const void *pixels = _intl_png_pixels(img);
    if (path == NULL || pixels == NULL)
    {
        errno = EINVAL;
        return qovcimglib4_failure;
    }
    FILE *f = fopen(path, "wb");
    if (f == NULL)
        return qovcimglib4_failure;
    png_image pimg;
    _intl_png_setup_write(&pimg, img);
    const int ok = png_image_write_to_stdio(&pimg, f, 0, pixels, 0, NULL);
    png_image_free(&pimg);
    return _intl_wfile_finish(f, path, ok ? qovcimglib4_success : qovcimglib4_failure);
}

void qovcimglib4_writeimage_png(const char *path, const qovcimglib4_image *img)
{
    errno = 0;
    _intl_report_write(_intl_write_png(path, img));
}

long qovcimglib4_pngbytebufferlen(const qovcimglib4_image *img)
{
    png_image pimg;
    png_alloc_size_t len = 0;
    _intl_png_setup_write(&pimg, img);
    int ok = png_image_write_to_memory(&pimg, NULL, &len, 0, _intl_png_pixels(img), 0, NULL);
    png_image_free(&pimg);
    return ok && _intl_long_fits(len) ? (long)len : 0;
}

int32_t qovcimglib4_pngbytebuffer_from_img(const qovcimglib4_image *img, unsigned char *buffer,
                                           long buflen, long *outlen)
{
    png_image pimg;
    png_alloc_size_t given = buflen > 0 ? (png_alloc_size_t)buflen : 0;
    png_alloc_size_t len = given;
    _intl_png_setup_write(&pimg, img);
    int ok = png_image_write_to_memory(&pimg, buffer, &len, 0, _intl_png_pixels(img), 0, NULL);
    png_image_free(&pimg);
    /* A stream that did not fit still reports its full length; an image that could not be
     * encoded at all has no stream, nor has one too long to count in a long. */
    if ((!ok && len <= given) || !_intl_long_fits(len))
        len = 0;
    if (outlen != NULL)
        *outlen = (long)len;
    return qovcimglib4_success;
}

int32_t qovcimglib4_pngbytebuffer_to_img(qovcimglib4_image *img, const unsigned char *buffer,
                                         long buflen)
{
    if (buffer == NULL || buflen < 8 || img == NULL)
        return qovcimglib4_failure;
    _intl_png_membytes mem = {buffer, (size_t)buflen};
    if (!_intl_png_chunks_fit(_intl_png_peek_memory, &mem, (uint64_t)buflen))
        return qovcimglib4_failure;
    png_image pimg;
    _intl_png_setup(&pimg);
    if (!png_image_begin_read_from_memory(&pimg, buffer, (size_t)buflen))
    {
        png_image_free(&pimg);
        return qovcimglib4_failure;
    }
    if (!_intl_size_fits(pimg.width, pimg.height))
    {
        printf("qovcimglib4_pngbytebuffer_to_img:: image of %u x %u pixels is too large.\n",
               (unsigned)pimg.width, (unsigned)pimg.height);
        png_image_free(&pimg);
        return qovcimglib4_failure;
    }

    int32_t res = qovcimglib4_failure;
    pimg.format = PNG_FORMAT_RGBA;
    unsigned char *buf = (unsigned char *)_intl_pixels_alloc(PNG_IMAGE_SIZE(pimg));
    if (buf == NULL)
        printf("qovcimglib4_pngbytebuffer_to_img:: imgbuffer failed to allocate.\n");
    else if (png_image_finish_read(&pimg, NULL, buf, 0, NULL))
    {
        _intl_image_adopt(img, (int32_t)pimg.width, (int32_t)pimg.height, buf);
        buf = NULL;
        res = qovcimglib4_success;
    }
    _intl_pixels_free(buf);
    png_image_free(&pimg);
    return res;
}
