/* BMP files: reads uncompressed 8-bit (as grey), 24-bit and 32-bit bitmaps, writes 24-bit
 * bottom-up bitmaps. Row lengths and offsets are 64-bit, so hostile headers cannot wrap them. */
#include "cimglib/qovcimglib4_intl.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BMP_HEADER_BYTES 54
#define BMP_RESOLUTION 3780 /* pixels per metre, about 96 dpi */

/* The header fields the reader uses, decoded from the 54 leading bytes. */
typedef struct _intl_bmp_header
{
    uint32_t dataoffset;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsperpixel;
    uint32_t compression;
    int32_t hres;
    int32_t vres;
} _intl_bmp_header;

static uint32_t _intl_le32(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint16_t _intl_le16(const unsigned char *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static void _intl_put_le32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v & 0xFFu);
    p[1] = (unsigned char)((v >> 8) & 0xFFu);
    p[2] = (unsigned char)((v >> 16) & 0xFFu);
    p[3] = (unsigned char)((v >> 24) & 0xFFu);
}

static void _intl_put_le16(unsigned char *p, uint16_t v)
{
    p[0] = (unsigned char)(v & 0xFFu);
    p[1] = (unsigned char)((v >> 8) & 0xFFu);
}

static void _intl_bmp_parse_header(const unsigned char *h, _intl_bmp_header *hd)
{
    hd->dataoffset = _intl_le32(h + 10);
    hd->width = (int32_t)_intl_le32(h + 18);
    hd->height = (int32_t)_intl_le32(h + 22);
    hd->planes = _intl_le16(h + 26);
    hd->bitsperpixel = _intl_le16(h + 28);
    hd->compression = _intl_le32(h + 30);
    hd->hres = (int32_t)_intl_le32(h + 38);
    hd->vres = (int32_t)_intl_le32(h + 42);
}

/* Bytes in one stored row, padded to a multiple of 4. */
static int64_t _intl_bmp_rowlength(int64_t width, int64_t bitsperpixel)
{
    return ((width * bitsperpixel + 31) / 32) * 4;
}

/* Rows move between file and memory in blocks of about this many bytes, so a large picture
 * costs a few dozen system calls instead of one per row. */
#define BMP_BLOCK_BYTES ((size_t)1 << 20)

static size_t _intl_bmp_block_rows(size_t rowlen, int32_t h)
{
    size_t n = BMP_BLOCK_BYTES / rowlen;
    if (n < 1)
        n = 1;
    return n < (size_t)h ? n : (size_t)h;
}

/* Decodes one stored row into image row y (inside img by construction); flipx mirrors it. */
static void _intl_bmp_decode_row(qovcimglib4_image *img, int32_t y, const unsigned char *row,
                                 int bitsperpixel, int flipx)
{
    int32_t w = img->width;
    unsigned char *d = _intl_pixel(img, flipx ? w - 1 : 0, y);
    ptrdiff_t step = flipx ? -4 : 4;
    const unsigned char *s = row;
    switch (bitsperpixel)
    {
    case 8:
        for (int32_t x = 0; x < w; x++, s++, d += step)
        {
            d[0] = d[1] = d[2] = s[0];
            d[3] = 255;
        }
        break;
    case 24:
        for (int32_t x = 0; x < w; x++, s += 3, d += step)
        {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 255;
        }
        break;
    case 32:
        for (int32_t x = 0; x < w; x++, s += 4, d += step)
        {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
        break;
    default:
        break;
    }
}

/* Reads the stored rows into img (already sized and zeroed). Each stored row goes straight to
 * where the orientation rules put it. Returns the number of complete rows read. */
static int32_t _intl_bmp_read_rows(FILE *f, qovcimglib4_image *img, const _intl_bmp_header *hd,
                                   int flipx, int flipy)
{
    int32_t h = img->height;
    int bpp = hd->bitsperpixel;
    if (bpp != 8 && bpp != 24 && bpp != 32)
        return h; /* unsupported depth: every pixel stays (0,0,0,0) */
    size_t rowlen = (size_t)_intl_bmp_rowlength(img->width, bpp);
    size_t blockrows = _intl_bmp_block_rows(rowlen, h);
    unsigned char *block = (unsigned char *)malloc(rowlen * blockrows);
    if (block == NULL)
        return h;
    int32_t r = 0;
    while (r < h)
    {
        size_t want = (size_t)(h - r) < blockrows ? (size_t)(h - r) : blockrows;
        size_t got = fread(block, 1, rowlen * want, f) / rowlen; /* whole rows only */
        for (size_t i = 0; i < got; i++, r++)
            _intl_bmp_decode_row(img, flipy ? h - 1 - r : r, block + i * rowlen, bpp, flipx);
        if (got < want)
            break;
    }
    free(block);
    return r;
}

/* Checks the header after the signature; prints why a file is refused. 0 when readable. */
static int _intl_bmp_check_header(const char *path, const _intl_bmp_header *hd)
{
    if (hd->planes != 1)
    {
        printf("qovcimglib4_readimage_bmp: error! non-standard colorplane number %d\n",
               (int)hd->planes);
        return -1;
    }
    if (hd->compression != 0)
    {
        printf("qovcimglib4_readimage_bmp: %s is not an RGB bitmap. qovimglib currently only "
               "handles RGB bitmaps...\n",
               path);
        return -1;
    }
    /* INT32_MIN has no 32-bit absolute value, so it is refused even beside a zero. */
    int64_t w = hd->width, h = hd->height;
    if (w == INT32_MIN || h == INT32_MIN || !_intl_size_fits(w < 0 ? -w : w, h < 0 ? -h : h))
    {
        printf("qovcimglib4_readimage_bmp: %s declares %d x %d pixels, too large to read.\n", path,
               (int)hd->width, (int)hd->height);
        return -1;
    }
    return 0;
}

static void _intl_bmp_read_file(FILE *f, const char *path, qovcimglib4_image *img)
{
    unsigned char header[BMP_HEADER_BYTES] = {0};
    long filelen = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        filelen = ftell(f);
    if (fseek(f, 0, SEEK_SET) != 0)
        filelen = -1;
    size_t got = fread(header, 1, BMP_HEADER_BYTES, f);
    if (header[0] != 'B' || header[1] != 'M' || filelen < BMP_HEADER_BYTES ||
        got != BMP_HEADER_BYTES)
    {
        printf("qovcimglib4_readimage_bmp: %s has file-signature %c%c. Not a bitmap (BM)...\n",
               path, header[0], header[1]);
        return;
    }
    _intl_bmp_header hd;
    _intl_bmp_parse_header(header, &hd);
    if (_intl_bmp_check_header(path, &hd) != 0)
        return;

    int32_t w = hd.width < 0 ? -hd.width : hd.width;
    int32_t h = hd.height < 0 ? -hd.height : hd.height;
    if (fseek(f, (long)hd.dataoffset, SEEK_SET) != 0)
        return;
    if (w == 0 || h == 0)
    {
        qovcimglib4_image_resize(img, 0, 0);
        return;
    }
    /* The picture starts transparent black: pixels of an unsupported depth or of rows the file
     * lacks stay so. It replaces the image's pixels once read. */
    qovcimglib4_image pic = {w, h, (unsigned char *)_intl_pixels_calloc((size_t)w * (size_t)h * 4)};
    if (pic.data == NULL)
        return;
    int flipx = (int64_t)hd.width * hd.hres < 0;
    int flipy = (int64_t)hd.height * hd.vres > 0;
    int32_t rows = _intl_bmp_read_rows(f, &pic, &hd, flipx, flipy);
    if (rows < h)
        printf("qovcimglib4_readimage_bmp: %s is truncated: %d of %d rows read.\n", path, (int)rows,
               (int)h);
    _intl_image_adopt(img, w, h, pic.data);
}

void qovcimglib4_readimage_bmp(const char *path, qovcimglib4_image *img)
{
    if (path == NULL || img == NULL)
        return;
    FILE *f = fopen(path, "rb");
    if (f == NULL)
    {
        printf("qovcimglib4_readimage_bmp: %s cannot be opened!\n", path);
        return;
    }
    _intl_bmp_read_file(f, path, img);
    fclose(f);
}

static void _intl_bmp_header_bytes(unsigned char *header, int32_t w, int32_t h, size_t rowlen)
{
    memset(header, 0, BMP_HEADER_BYTES);
    header[0] = 'B';
    header[1] = 'M';
    _intl_put_le32(header + 2, (uint32_t)((uint64_t)h * rowlen + BMP_HEADER_BYTES));
    _intl_put_le32(header + 10, BMP_HEADER_BYTES);
    _intl_put_le32(header + 14, 40);
    _intl_put_le32(header + 18, (uint32_t)w);
    _intl_put_le32(header + 22, (uint32_t)h);
    _intl_put_le16(header + 26, 1);
    _intl_put_le16(header + 28, 24);
    _intl_put_le32(header + 38, BMP_RESOLUTION);
    _intl_put_le32(header + 42, BMP_RESOLUTION);
}

static void _intl_bmp_encode_row(const qovcimglib4_image *img, int32_t y, unsigned char *row)
{
    const unsigned char *s = _intl_pixel(img, 0, y);
    for (int32_t x = 0; x < img->width; x++, s += 4, row += 3)
    {
        row[0] = s[2];
        row[1] = s[1];
        row[2] = s[0];
    }
}

/* Writes the header and the rows bottom-up; 0 when every byte was written. */
static int _intl_bmp_write_file(FILE *f, const qovcimglib4_image *img)
{
    int32_t h = img->height;
    size_t rowlen = (size_t)_intl_bmp_rowlength(img->width, 24);
    unsigned char header[BMP_HEADER_BYTES];
    _intl_bmp_header_bytes(header, img->width, h, rowlen);
    if (fwrite(header, 1, BMP_HEADER_BYTES, f) != BMP_HEADER_BYTES)
        return -1;

    /* Zeroed once: the padding at the end of each row is never overwritten. */
    size_t blockrows = _intl_bmp_block_rows(rowlen, h);
    unsigned char *block = (unsigned char *)calloc(rowlen * blockrows, 1);
    if (block == NULL)
        return -1;
    int res = 0;
    for (int32_t i = 0; i < h && res == 0;)
    {
        size_t n = 0;
        for (; n < blockrows && i < h; n++, i++)
            _intl_bmp_encode_row(img, h - 1 - i, block + n * rowlen);
        if (fwrite(block, 1, n * rowlen, f) != n * rowlen)
            res = -1;
    }
    free(block);
    return res;
}

int32_t _intl_write_bmp(const char *path, const qovcimglib4_image *img)
{
    if (path == NULL)
    {
        errno = EINVAL;
        return qovcimglib4_failure;
    }
    FILE *f = fopen(path, "wb");
    if (f == NULL)
    {
        const int err = errno;
        printf("qovcimglib4_writeimage_bmp: %s could not be opened!\n", path);
        errno = err;
        return qovcimglib4_failure;
    }
    if (img == NULL || img->data == NULL || img->width <= 0 || img->height <= 0)
    {
        /* No bitmap to write: the file stays truncated to zero length. */
        fclose(f);
        errno = EINVAL;
        return qovcimglib4_failure;
    }
    int32_t res = _intl_bmp_write_file(f, img) == 0 ? qovcimglib4_success : qovcimglib4_failure;
    res = _intl_wfile_finish(f, path, res);
    if (res != qovcimglib4_success)
    {
        const int err = errno;
        printf("qovcimglib4_writeimage_bmp: %s could not be written!\n", path);
        errno = err;
    }
    return res;
}

void qovcimglib4_writeimage_bmp(const char *path, const qovcimglib4_image *img)
{
    errno = 0;
    _intl_report_write(_intl_write_bmp(path, img));
}
