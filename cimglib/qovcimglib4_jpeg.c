/* JPEG files through libjpeg (version 62 interface). A fatal libjpeg error prints the library's
 * own message on standard error and returns control here: everything is released, the image
 * keeps its previous content and a writer removes the file it could not complete. */
#include "cimglib/qovcimglib4_intl.h"

#include <errno.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* The standard error manager with a way back to the caller. */
typedef struct _intl_jpeg_error
{
    struct jpeg_error_mgr pub;
    jmp_buf jump;
} _intl_jpeg_error;

static void _intl_jpeg_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(((_intl_jpeg_error *)cinfo->err)->jump, 1);
}

/* Everything a read owns. It lives in the caller of the function that calls setjmp, so its
 * fields stay valid after a longjmp. */
typedef struct _intl_jpeg_read
{
    struct jpeg_decompress_struct cinfo;
    _intl_jpeg_error err;
    const char *path;
    unsigned char *samples;
    int headerok;
    int32_t width, height, components;
} _intl_jpeg_read;

/* Decodes the whole file into rd->samples. 0 on success, -1 after a refusal or fatal error. */
static int _intl_jpeg_decode(_intl_jpeg_read *rd)
{
    if (setjmp(rd->err.jump))
        return -1;
    if (jpeg_read_header(&rd->cinfo, TRUE) != JPEG_HEADER_OK)
    {
        printf("qovcimglib4_readimg_jpg: Error! %s not a normal JPEG.\n", rd->path);
        return -1;
    }
    if (!_intl_size_fits(rd->cinfo.image_width, rd->cinfo.image_height))
    {
        printf("qovcimglib4_readimage_jpeg: %s is too large (%u x %u pixels).\n", rd->path,
               (unsigned)rd->cinfo.image_width, (unsigned)rd->cinfo.image_height);
        return -1;
    }
    jpeg_start_decompress(&rd->cinfo);
    rd->width = (int32_t)rd->cinfo.output_width;
    rd->height = (int32_t)rd->cinfo.output_height;
    rd->components = rd->cinfo.output_components;
    size_t stride = (size_t)rd->width * (size_t)rd->components;
    rd->samples = (unsigned char *)_intl_pixels_alloc(stride * (size_t)rd->height);
    if (rd->samples == NULL)
    {
        printf("qovcimglib4_readimage_jpeg: %s: sample buffer failed to allocate.\n", rd->path);
        return -1;
    }
    while (rd->cinfo.output_scanline < rd->cinfo.output_height)
    {
        JSAMPROW row = rd->samples + (size_t)rd->cinfo.output_scanline * stride;
        jpeg_read_scanlines(&rd->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&rd->cinfo);
    return 0;
}

/* Turns decoded samples into RGBA pixels of a fresh buffer (NULL when it cannot be had). */
static unsigned char *_intl_jpeg_to_rgba(const _intl_jpeg_read *rd)
{
    size_t npix = (size_t)rd->width * (size_t)rd->height;
    unsigned char *px = (unsigned char *)_intl_pixels_calloc(npix * 4);
    if (px == NULL)
        return NULL;
    const unsigned char *s = rd->samples;
    for (size_t p = 0; p < npix; p++)
    {
        unsigned char *d = px + p * 4;
        switch (rd->components)
        {
        case 1:
            d[0] = d[1] = d[2] = s[p];
            d[3] = 255;
            break;
        case 3:
            d[0] = s[p * 3];
            d[1] = s[p * 3 + 1];
            d[2] = s[p * 3 + 2];
            d[3] = 255;
            break;
        case 4: /* CMYK and YCCK samples are kept as they come */
            memcpy(d, s + p * 4, 4);
            break;
        default:
            printf("qovcimglib4_read_jpeg: Doesn't know how to handle pixel size of %d\n.",
                   (int)rd->components);
            break;
        }
    }
    return px;
}

void qovcimglib4_readimage_jpeg(const char *path, qovcimglib4_image *img)
{
    if (path == NULL || img == NULL)
        return;
    FILE *f = fopen(path, "rb");
    if (f == NULL)
    {
        printf("qovcimglib4_readimage_jpeg: Error! %s could not be opened!\n", path);
        return;
    }
    _intl_jpeg_read rd;
    memset(&rd, 0, sizeof(rd));
    rd.path = path;
    rd.cinfo.err = jpeg_std_error(&rd.err.pub);
    rd.err.pub.error_exit = _intl_jpeg_error_exit;
    jpeg_create_decompress(&rd.cinfo);
    jpeg_stdio_src(&rd.cinfo, f);

    int res = _intl_jpeg_decode(&rd);
    jpeg_destroy_decompress(&rd.cinfo);
    fclose(f);
    /* The image changes only once the whole file has decoded. */
    if (res == 0)
    {
        unsigned char *px = _intl_jpeg_to_rgba(&rd);
        if (px != NULL)
            _intl_image_adopt(img, rd.width, rd.height, px);
    }
    _intl_pixels_free(rd.samples);
}

/* Everything a write owns; see _intl_jpeg_read. */
typedef struct _intl_jpeg_write
{
    struct jpeg_compress_struct cinfo;
    _intl_jpeg_error err;
    const qovcimglib4_image *img;
    unsigned char *row;
    int32_t quality;
} _intl_jpeg_write;

/* Encodes wr->img into the attached file. 0 on success, -1 after a fatal error. */
static int _intl_jpeg_encode(_intl_jpeg_write *wr)
{
    if (setjmp(wr->err.jump))
        return -1;
    const qovcimglib4_image *img = wr->img;
    int32_t w = img->data != NULL && img->width > 0 ? img->width : 0;
    int32_t h = img->data != NULL && img->height > 0 ? img->height : 0;
    wr->cinfo.image_width = (JDIMENSION)w;
    wr->cinfo.image_height = (JDIMENSION)h;
    wr->cinfo.input_components = 3;
    wr->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&wr->cinfo);
    jpeg_set_quality(&wr->cinfo, wr->quality, TRUE);
    jpeg_start_compress(&wr->cinfo, TRUE);

    /* One row of R, G, B samples at a time; alpha is dropped. */
    wr->row = (unsigned char *)malloc((size_t)w * 3);
    if (wr->row == NULL)
        return -1;
    while (wr->cinfo.next_scanline < wr->cinfo.image_height)
    {
        const unsigned char *src = _intl_pixel(img, 0, (int32_t)wr->cinfo.next_scanline);
        for (int32_t x = 0; x < w; x++, src += 4)
            memcpy(wr->row + (size_t)x * 3, src, 3);
        JSAMPROW rowp = wr->row;
        jpeg_write_scanlines(&wr->cinfo, &rowp, 1);
    }
    jpeg_finish_compress(&wr->cinfo);
    return 0;
}

int32_t _intl_write_jpeg(const char *path, const qovcimglib4_image *img, int32_t quality)
{
    if (path == NULL || img == NULL)
    {
        errno = EINVAL;
        return qovcimglib4_failure;
    }
    _intl_jpeg_write wr;
    memset(&wr, 0, sizeof(wr));
    wr.img = img;
    wr.quality = quality;
    wr.cinfo.err = jpeg_std_error(&wr.err.pub);
    wr.err.pub.error_exit = _intl_jpeg_error_exit;
    jpeg_create_compress(&wr.cinfo);

    FILE *f = fopen(path, "wb");
    if (f == NULL)
    {
        const int err = errno;
        printf("qovcimglib4_writeimage_jpeg: Error! %s could not be opened!\n", path);
        jpeg_destroy_compress(&wr.cinfo);
        errno = err;
        return qovcimglib4_failure;
    }
    jpeg_stdio_dest(&wr.cinfo, f);
    int32_t res = _intl_jpeg_encode(&wr) == 0 ? qovcimglib4_success : qovcimglib4_failure;
    jpeg_destroy_compress(&wr.cinfo);
    free(wr.row);
    return _intl_wfile_finish(f, path, res);
}

void qovcimglib4_writeimage_jpeg(const char *path, const qovcimglib4_image *img, int32_t quality)
{
    errno = 0;
    _intl_report_write(_intl_write_jpeg(path, img, quality));
}
