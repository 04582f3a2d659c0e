/* The image record: creation, resizing, copies, mirrors and single-pixel access. */
#include "cimglib/qovcimglib4_intl.h"

#include <stdlib.h>
#include <string.h>

/* Leaves the record in its valid empty state: no pixels and 0 x 0. */
static void _intl_image_make_empty(qovcimglib4_image *img)
{
    _intl_pixels_free(img->data);
    img->data = NULL;
    img->width = 0;
    img->height = 0;
}

/* The previous pixels are freed before buf is taken, so a caller reading them (transpose, copy,
   resize) must be done with them before calling this. */
void _intl_image_adopt(qovcimglib4_image *img, int32_t w, int32_t h, unsigned char *buf)
{
    _intl_pixels_free(img->data);
    img->data = buf;
    img->width = w;
    img->height = h;
}

/* A non-positive side gives an empty record and success. If the pixel allocation fails, *handle
   still holds a 0 x 0 record that the caller must delete. */
int32_t qovcimglib4_image_new(qovcimglib4_image **handle, int32_t width, int32_t height)
{
    if (handle == NULL)
        return qovcimglib4_failure;
    /* A size the record cannot hold is refused before anything is touched. */
    if (width > 0 && height > 0 && !_intl_size_fits(width, height))
        return qovcimglib4_failure;
    /* The old record is deleted only after the size check, so a refused size leaves it intact. */
    qovcimglib4_image_delete(handle);

    qovcimglib4_image *img = (qovcimglib4_image *)calloc(1, sizeof(qovcimglib4_image));
    if (img == NULL)
        return qovcimglib4_failure;
    *handle = img;
    if (width <= 0 || height <= 0)
        return qovcimglib4_success;

    /* The size check bounds the byte count below 2^31, so this product cannot overflow. For
       example 1000 x 1000 needs 4,000,000 bytes, zero-filled, which is transparent black. */
    img->data = (unsigned char *)_intl_pixels_calloc((size_t)width * (size_t)height * 4);
    if (img->data == NULL)
        return qovcimglib4_failure;
    img->width = width;
    img->height = height;
    return qovcimglib4_success;
}

/* Always reports success. Setting *handle to NULL makes a repeated delete harmless. */
int32_t qovcimglib4_image_delete(qovcimglib4_image **handle)
{
    if (handle == NULL || *handle == NULL)
        return qovcimglib4_success;
    _intl_pixels_free((*handle)->data);
    free(*handle);
    *handle = NULL;
    return qovcimglib4_success;
}

int32_t qovcimglib4_image_resize(qovcimglib4_image *img, int32_t width, int32_t height)
{
    if (img == NULL)
        return qovcimglib4_failure;
    /* A zero or negative value on either side empties the record rather than failing. */
    if (width <= 0 || height <= 0)
    {
        _intl_image_make_empty(img);
        return qovcimglib4_success;
    }
    /* Checked before anything is allocated, so a refusal keeps the old pixels. */
    if (!_intl_size_fits(width, height))
        return qovcimglib4_failure;

    unsigned char *buf = (unsigned char *)_intl_pixels_calloc((size_t)width * (size_t)height * 4);
    if (buf == NULL)
        return qovcimglib4_failure;
    if (img->data != NULL)
    {
        /* The shared top-left area is copied row by row because the old and new row strides
           differ. For example, growing 200 x 100 to 300 x 300 copies 200 pixels in each of 100
           rows and leaves the rest zero. */
        int32_t cw = img->width < width ? img->width : width;
        int32_t ch = img->height < height ? img->height : height;
        for (int32_t y = 0; y < ch; y++)
            memcpy(buf + (size_t)y * (size_t)width * 4, _intl_pixel(img, 0, y), (size_t)cw * 4);
    }
    _intl_image_adopt(img, width, height, buf);
    return qovcimglib4_success;
}

void qovcimglib4_image_clear(qovcimglib4_image *img)
{
    if (img == NULL || img->data == NULL || img->width <= 0 || img->height <= 0)
        return;
    memset(img->data, 0, (size_t)img->width * (size_t)img->height * 4);
}

int32_t qovcimglib4_image_copy(qovcimglib4_image *dst, const qovcimglib4_image *src)
{
    if (dst == NULL || src == NULL)
        return qovcimglib4_failure;
    /* Copying a record onto itself returns at once. */
    if (dst == src)
        return qovcimglib4_success;
    /* An empty source empties the destination. */
    if (src->data == NULL || src->width <= 0 || src->height <= 0)
        return qovcimglib4_image_resize(dst, 0, 0);

    /* Every pixel is overwritten, so a fresh buffer needs no overlap copy. */
    if (!_intl_size_fits(src->width, src->height))
        return qovcimglib4_failure;
    size_t n = (size_t)src->width * (size_t)src->height * 4;
    /* An uninitialised buffer is enough here because the memcpy fills all n bytes. */
    unsigned char *buf = (unsigned char *)_intl_pixels_alloc(n);
    if (buf == NULL)
        return qovcimglib4_failure;
    memcpy(buf, src->data, n);
    _intl_image_adopt(dst, src->width, src->height, buf);
    return qovcimglib4_success;
}

int32_t qovcimglib4_transpose_image(qovcimglib4_image *img)
{
    if (img == NULL)
        return qovcimglib4_failure;
    if (img->data == NULL || img->width <= 0 || img->height <= 0)
        return qovcimglib4_image_resize(img, 0, 0);

    /* The old pixels serve as the temporary copy; the new buffer replaces them at the end. */
    int32_t w = img->width, h = img->height;
    uint32_t *buf = (uint32_t *)_intl_pixels_alloc((size_t)w * (size_t)h * 4);
    if (buf == NULL)
        return qovcimglib4_failure;
    const unsigned char *old = img->data;
    /* Output row y, column x takes input column y, row x. For example, with a 3 x 2 input, output
       pixel (1,2) at index 5 comes from input offset (1*3+2)*4, which is column 2 of row 1. */
    for (int32_t y = 0; y < w; y++)
        for (int32_t x = 0; x < h; x++)
            memcpy(&buf[(size_t)y * (size_t)h + (size_t)x], old + ((size_t)x * w + y) * 4, 4);
    /* Width and height trade places: the new width is the old height. */
    _intl_image_adopt(img, h, w, (unsigned char *)buf);
    return qovcimglib4_success;
}

/* Mirrors are done in place by swapping pixels: the same result as through a temporary copy,
 * and they cannot fail. */
void qovcimglib4_image_flipx(qovcimglib4_image *img)
{
    if (img == NULL || img->data == NULL)
        return;
    for (int32_t y = 0; y < img->height; y++)
    {
        unsigned char *l = _intl_pixel(img, 0, y);
        unsigned char *r = _intl_pixel(img, img->width - 1, y);
        /* The two pointers meet in the middle, so for a width of 5 pixel 0 swaps with 4 and 1 with
           3, while pixel 2 stays. */
        for (; l < r; l += 4, r -= 4)
        {
            unsigned char t[4];
            memcpy(t, l, 4);
            memcpy(l, r, 4);
            memcpy(r, t, 4);
        }
    }
}

void qovcimglib4_image_flipy(qovcimglib4_image *img)
{
    if (img == NULL || img->data == NULL || img->width <= 0)
        return;
    size_t rowbytes = (size_t)img->width * 4;
    unsigned char *tmp = (unsigned char *)malloc(rowbytes);
    /* If the one-row temporary cannot be had, the image is left unchanged with no report. */
    if (tmp == NULL)
        return;
    /* With an odd height the middle row stays where it is, and a height of 1 swaps nothing. */
    for (int32_t top = 0, bottom = img->height - 1; top < bottom; top++, bottom--)
    {
        unsigned char *a = _intl_pixel(img, 0, top);
        unsigned char *b = _intl_pixel(img, 0, bottom);
        memcpy(tmp, a, rowbytes);
        memcpy(a, b, rowbytes);
        memcpy(b, tmp, rowbytes);
    }
    free(tmp);
}

int32_t qovcimglib4_get_pixel(const qovcimglib4_image *img, int32_t x, int32_t y,
                              unsigned char *out)
{
    if (out == NULL)
        return qovcimglib4_failure;
    /* An invalid position or an empty image zeroes all four output bytes as well as reporting
       failure. */
    if (!_intl_valid_pos(img, x, y))
    {
        memset(out, 0, 4);
        return qovcimglib4_failure;
    }
    memcpy(out, _intl_pixel(img, x, y), 4);
    return qovcimglib4_success;
}

int32_t qovcimglib4_set_pixel(qovcimglib4_image *img, int32_t x, int32_t y, uint32_t value)
{
    if (!_intl_valid_pos(img, x, y))
        return qovcimglib4_failure;
    unsigned char *p = _intl_pixel(img, x, y);
    /* The lowest byte goes to p[0], the red channel. For example 0xFF0000FF gives R=255, G=0, B=0,
       A=255. */
    p[0] = (unsigned char)(value & 0xFFu);
    p[1] = (unsigned char)((value >> 8) & 0xFFu);
    p[2] = (unsigned char)((value >> 16) & 0xFFu);
    p[3] = (unsigned char)((value >> 24) & 0xFFu);
    return qovcimglib4_success;
}

int32_t qovcimglib4_get_pixel_RGBA(const qovcimglib4_image *img, int32_t x, int32_t y,
                                   unsigned char *r, unsigned char *g, unsigned char *b,
                                   unsigned char *a)
{
    /* The outputs start at zero, so they are written even when the position is invalid; NULL
       output pointers are skipped. */
    unsigned char px[4] = {0, 0, 0, 0};
    int32_t res = qovcimglib4_failure;
    if (_intl_valid_pos(img, x, y))
    {
        memcpy(px, _intl_pixel(img, x, y), 4);
        res = qovcimglib4_success;
    }
    if (r != NULL)
        *r = px[0];
    if (g != NULL)
        *g = px[1];
    if (b != NULL)
        *b = px[2];
    if (a != NULL)
        *a = px[3];
    return res;
}

int32_t qovcimglib4_set_pixel_RGBA(qovcimglib4_image *img, int32_t x, int32_t y, int32_t r,
                                   int32_t g, int32_t b, int32_t a)
{
    if (!_intl_valid_pos(img, x, y))
        return qovcimglib4_failure;
    /* Only the low 8 bits of each channel are kept, so 256 becomes 0 and -1 becomes 255. */
    _intl_set_rgba(img, x, y, (unsigned char)(r & 0xFF), (unsigned char)(g & 0xFF),
                   (unsigned char)(b & 0xFF), (unsigned char)(a & 0xFF));
    return qovcimglib4_success;
}
