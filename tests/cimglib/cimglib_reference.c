/* See cimglib_reference.h. Errors of both libraries jump back to the calling helper. */
#include "tests/cimglib/cimglib_reference.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* Holds one helper call's arguments and, for reading, its results, so the setjmp body gets a
   single pointer. out is the reader's malloc'd buffer, kept here so the caller can free it after a
   longjmp. */
typedef struct _local_png_job
{
    const char *path;
    int w, h, color_type, bit_depth;
    const unsigned char *rows;
    const unsigned char *palette;
    int npalette;
    const unsigned char *trns;
    int ntrns;
    unsigned char *out;
} _local_png_job;

/* The setjmp is armed before any libpng call, so a libpng error jumps back here and returns -1.
   The caller destroys the structures on either path. */
static int _local_png_write_body(png_structp png, png_infop info, FILE *f, _local_png_job *job)
{
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)job->w, (png_uint_32)job->h, job->bit_depth,
                 job->color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (job->palette != NULL)
    {
        /* Holds at most 256 entries, so npalette must not exceed 256. */
        png_color pal[256];
        for (int i = 0; i < job->npalette; i++)
        {
            pal[i].red = job->palette[i * 3];
            pal[i].green = job->palette[i * 3 + 1];
            pal[i].blue = job->palette[i * 3 + 2];
        }
        png_set_PLTE(png, info, pal, job->npalette);
    }
    if (job->trns != NULL)
        png_set_tRNS(png, info, job->trns, job->ntrns, NULL);
    png_write_info(png, info);
    /* The row length follows from IHDR, e.g. 8-bit RGB of width 5 gives 15 bytes, and rows must be
       packed at that stride. */
    size_t rowbytes = png_get_rowbytes(png, info);
    for (int y = 0; y < job->h; y++)
        png_write_row(png, job->rows + (size_t)y * rowbytes);
    png_write_end(png, info);
    return 0;
}

/* Returns 0 on success and -1 if the file cannot be opened, a libpng structure cannot be created,
   libpng reports an error or fclose fails. */
int ref_png_write(const char *path, int w, int h, int color_type, int bit_depth,
                  const unsigned char *rows, const unsigned char *palette, int npalette,
                  const unsigned char *trns, int ntrns)
{
    _local_png_job job = {path,    w,        h,    color_type, bit_depth, rows,
                          palette, npalette, trns, ntrns,      NULL};
    FILE *f = fopen(path, "wb");
    if (f == NULL)
        return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    int res = info != NULL ? _local_png_write_body(png, info, f, &job) : -1;
    png_destroy_write_struct(&png, &info);
    /* Buffered data may fail to reach the file only at close, so that failure also counts. */
    if (fclose(f) != 0)
        res = -1;
    return res;
}

static int _local_png_read_body(png_structp png, png_infop info, FILE *f, _local_png_job *job)
{
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_init_io(png, f);
    png_read_info(png, info);
    /* The transforms expand palette, low-bit grey and tRNS, cut 16-bit samples to their high byte,
       turn grey into RGB and add an 0xFF alpha where none exists. Together they give 4 bytes per
       pixel. */
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    /* Needed before rowbytes reflects the transforms. A layout other than w*4 bytes per row is
       refused. */
    png_read_update_info(png, info);
    job->w = (int)png_get_image_width(png, info);
    job->h = (int)png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != (size_t)job->w * 4)
        return -1;
    /* Stored in job rather than a local so the pointer survives a longjmp from a later read error. */
    job->out = (unsigned char *)malloc((size_t)job->w * (size_t)job->h * 4);
    if (job->out == NULL)
        return -1;
    for (int y = 0; y < job->h; y++)
        png_read_row(png, job->out + (size_t)y * (size_t)job->w * 4, NULL);
    png_read_end(png, NULL);
    return 0;
}

int ref_png_read_rgba8(const char *path, int *w, int *h, unsigned char **rgba)
{
    _local_png_job job;
    /* Zeroing job makes out NULL, so the free on failure is harmless when nothing was allocated. */
    memset(&job, 0, sizeof(job));
    FILE *f = fopen(path, "rb");
    if (f == NULL)
        return -1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    int res = info != NULL ? _local_png_read_body(png, info, f, &job) : -1;
    png_destroy_read_struct(&png, &info, NULL);
    fclose(f);
    /* On failure nothing is written through w, h or rgba. On success the caller owns and frees
       rgba. */
    if (res != 0)
    {
        free(job.out);
        return -1;
    }
    *w = job.w;
    *h = job.h;
    *rgba = job.out;
    return 0;
}

typedef struct _local_jpeg_err
{
    /* pub comes first, so the jpeg_error_mgr pointer libjpeg holds can be cast back to this
       wrapper. */
    struct jpeg_error_mgr pub;
    jmp_buf jump;
} _local_jpeg_err;

/* Replaces libjpeg's default error_exit, which ends the process, with a jump back to the active
   setjmp. */
static void _local_jpeg_exit(j_common_ptr cinfo)
{
    longjmp(((_local_jpeg_err *)cinfo->err)->jump, 1);
}

typedef struct _local_jpeg_job
{
    int w, h, components, space, quality;
    const unsigned char *in;
    unsigned char *out;
} _local_jpeg_job;

/* A libjpeg error anywhere below lands at the setjmp and returns -1. */
static int _local_jpeg_write_body(struct jpeg_compress_struct *c, _local_jpeg_err *err,
                                  _local_jpeg_job *job)
{
    if (setjmp(err->jump))
        return -1;
    c->image_width = (JDIMENSION)job->w;
    c->image_height = (JDIMENSION)job->h;
    c->input_components = job->components;
    c->in_color_space = (J_COLOR_SPACE)job->space;
    /* jpeg_set_defaults reads in_color_space, so the colour space must be set first. */
    jpeg_set_defaults(c);
    jpeg_set_quality(c, job->quality, TRUE);
    jpeg_start_compress(c, TRUE);
    while (c->next_scanline < c->image_height)
    {
        /* Input rows are packed at w*components bytes, e.g. 19 grey pixels give 19 bytes and 19
           CMYK pixels 76. */
        JSAMPROW row = (JSAMPROW)(job->in + (size_t)c->next_scanline * (size_t)job->w *
                                                (size_t)job->components);
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    return 0;
}

/* Returns 0 on success and -1 on open failure, libjpeg error or fclose failure. */
int ref_jpeg_write(const char *path, int w, int h, int components, int space,
                   const unsigned char *samples, int quality)
{
    _local_jpeg_job job = {w, h, components, space, quality, samples, NULL};
    FILE *f = fopen(path, "wb");
    if (f == NULL)
        return -1;
    struct jpeg_compress_struct c;
    _local_jpeg_err err;
    c.err = jpeg_std_error(&err.pub);
    /* The error hook is installed before jpeg_create_compress, so every later failure jumps rather
       than exits. */
    err.pub.error_exit = _local_jpeg_exit;
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    int res = _local_jpeg_write_body(&c, &err, &job);
    /* Runs after a normal return and after a longjmp alike. */
    jpeg_destroy_compress(&c);
    if (fclose(f) != 0)
        res = -1;
    return res;
}

static int _local_jpeg_read_body(struct jpeg_decompress_struct *d, _local_jpeg_err *err,
                                 _local_jpeg_job *job)
{
    if (setjmp(err->jump))
        return -1;
    jpeg_read_header(d, TRUE);
    jpeg_start_decompress(d);
    /* The output size and component count are known only after jpeg_start_decompress. Grey files
       give 1 component, CMYK 4 and colour 3. */
    job->w = (int)d->output_width;
    job->h = (int)d->output_height;
    job->components = d->output_components;
    size_t stride = (size_t)job->w * (size_t)job->components;
    job->out = (unsigned char *)malloc(stride * (size_t)job->h);
    if (job->out == NULL)
        return -1;
    while (d->output_scanline < d->output_height)
    {
        JSAMPROW row = job->out + (size_t)d->output_scanline * stride;
        jpeg_read_scanlines(d, &row, 1);
    }
    jpeg_finish_decompress(d);
    return 0;
}

/* As with the PNG reader: on success the caller owns and frees samples, and on failure no output
   is written. */
int ref_jpeg_read(const char *path, int *w, int *h, int *components, unsigned char **samples)
{
    _local_jpeg_job job;
    memset(&job, 0, sizeof(job));
    FILE *f = fopen(path, "rb");
    if (f == NULL)
        return -1;
    struct jpeg_decompress_struct d;
    _local_jpeg_err err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = _local_jpeg_exit;
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    int res = _local_jpeg_read_body(&d, &err, &job);
    jpeg_destroy_decompress(&d);
    fclose(f);
    if (res != 0)
    {
        free(job.out);
        return -1;
    }
    *w = job.w;
    *h = job.h;
    *components = job.components;
    *samples = job.out;
    return 0;
}
