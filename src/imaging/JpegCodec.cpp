/*
 * Wraps libjpeg to read a stream's header, decode it into a QImage and compress an RGB bitmap.
 * Each public function fills a zeroed job struct for a run* function that installs the error
 * handlers, calls setjmp and drives the library; any error longjmps back, the library object is
 * destroyed and false is returned. readHeader and compress then throw failureError's PictureError,
 * while decode keeps that text in Decoded::fault along with the rows decoded so far, then converts
 * CMYK and applies the EXIF orientation.
 */
#include "JpegCodec.h"

#include "ExifOrientation.h"
#include "PictureError.h"

#include <QtEndian>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

// libjpeg reports an error by calling error_exit, which must not return. Ours
// longjmps back to the setjmp in one of the run* functions below. Those are
// written like C: every object they touch lives in a plain job struct owned by
// the caller, they hold no C++ object with a destructor, and nothing between
// the setjmp and the library call can throw, so the jump skips no destructor.
namespace imaging::jpeg {

namespace {

// Progressive streams can hold thousands of tiny scans that take minutes to
// decode; real encoders write about ten.
constexpr int kMaxScans = 1000;
// Colours asked of the quantiser; prepareImage appends one white entry, so a table holds at most
// 237 of the 256 an 8-bit index can name.
constexpr int kPalettedColours = 236;

// Our own checks set failure before calling error_exit, so failureError can tell them apart;
// jumpOut fills in Library only when nothing was set.
enum Failure : int { None, Library, TooLarge, TooManyScans, NoMemory };

// errorsOf casts cinfo->err, which points at pub, back to the whole struct, so pub must stay the
// first member.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int failure;
    int code; // the library's message code of the error
    bool truncated;
};

ErrorManager &errorsOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<ErrorManager *>(cinfo->err);
}

// Must not return, as libjpeg requires of error_exit. The message code is kept so failureError can
// name the library's error after the jump.
void jumpOut(j_common_ptr cinfo)
{
    ErrorManager &err = errorsOf(cinfo);
    if (err.failure == None)
        err.failure = Library;
    err.code = err.pub.msg_code;
    std::longjmp(err.jump, 1);
}

// Warnings are ignored, except that the data ended early: the library then
// fills the rest of the picture with grey, which must not pass unnoticed.
void noteMessage(j_common_ptr cinfo, int level)
{
    // A negative level is a warning; non-negative levels are trace messages and are dropped like
    // the other warnings.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        errorsOf(cinfo).truncated = true;
}

void printNothing(j_common_ptr) {}

// Installed as the progress monitor for decoding only. Once the library passes scan 1000
// (input_scan_number 1001), it marks TooManyScans and raises through error_exit, so it unwinds by
// the same longjmp as a library error.
void limitScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        errorsOf(cinfo).failure = TooManyScans;
        cinfo->err->error_exit(cinfo);
    }
}

// Keeps the standard handlers except these three. The result must be in cinfo->err before
// jpeg_create_* runs, as each run* function does.
jpeg_error_mgr *installErrors(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOut;
    err.pub.emit_message = noteMessage;
    err.pub.output_message = printNothing;
    return &err.pub;
}

// Computed in 64 bits. 10000 x 10000 is exactly kMaxPixels and passes; 20000 x 6000 is 120 000 000
// and is refused.
bool tooManyPixels(const jpeg_decompress_struct &cinfo)
{
    return qint64(cinfo.image_width) * cinfo.image_height > kMaxPixels;
}

// Only APP1 markers are saved. The first whose orientation is not 1 wins, so an APP1 that yields 1
// does not hide a later one.
int orientationOf(const jpeg_decompress_struct &cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            const int orientation = exifOrientation(m->data, m->data_length);
            if (orientation != 1)
                return orientation;
        }
    return 1;
}

// ---- header -----------------------------------------------------------------

struct HeaderJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    const unsigned char *data;
    unsigned long size;
    int orientation;
};

bool runReadHeader(HeaderJob *job)
{
    job->cinfo.err = installErrors(job->err);
    if (setjmp(job->err.jump)) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    jpeg_mem_src(&job->cinfo, job->data, job->size);
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&job->cinfo, TRUE);
    // Checked right after the header, before any pixel memory exists; raising through error_exit
    // reuses the cleanup at the setjmp.
    if (tooManyPixels(job->cinfo)) {
        job->err.failure = TooLarge;
        job->cinfo.err->error_exit(reinterpret_cast<j_common_ptr>(&job->cinfo));
    }
    job->orientation = orientationOf(job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    return true;
}

// ---- decoding ---------------------------------------------------------------

struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    const unsigned char *data;
    unsigned long size;
    bool paletted;
    bool cmyk;
    int orientation;
    // Called once the output size is known; returns the first row, or null.
    unsigned char *(*prepareTarget)(DecodeJob *job);
    void *target;
    long stride;
    unsigned rowsDone;
};

bool runDecode(DecodeJob *job)
{
    jpeg_decompress_struct *cinfo = &job->cinfo;
    cinfo->err = installErrors(job->err);
    if (setjmp(job->err.jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    job->progress.progress_monitor = limitScans;
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, job->data, job->size);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    if (tooManyPixels(*cinfo)) {
        job->err.failure = TooLarge;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    job->orientation = orientationOf(*cinfo);

    cinfo->scale_num = cinfo->scale_denom = 1;
    cinfo->do_block_smoothing = TRUE;
    cinfo->dct_method = JDCT_ISLOW;
    job->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    const bool gray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    if (job->cmyk) {
        cinfo->out_color_space = JCS_CMYK; // turned into RGB by the caller
    } else if (gray || job->paletted) {
        cinfo->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = kPalettedColours;
    } else {
        // BGRX on little-endian machines writes bytes in the memory order of a Format_RGB32 pixel,
        // so rows go straight into the QImage; XRGB does the same on big-endian.
        cinfo->out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
    // Only after this are output_width, output_height, output_components and the colormap fixed,
    // so prepareTarget has to come after it.
    jpeg_start_decompress(cinfo);

    unsigned char *rows = job->prepareTarget(job);
    if (!rows) {
        job->err.failure = NoMemory;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    // One row per call, at its own offset. Example: a fault while reading row 120 leaves rowsDone
    // at 120, so rows 0 to 119 hold data and the rest keep the white fill.
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = rows + long(cinfo->output_scanline) * job->stride;
        jpeg_read_scanlines(cinfo, &row, 1);
        job->rowsDone = cinfo->output_scanline;
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

// The QImage the decoder writes into, in the format its output asks for.
unsigned char *prepareImage(DecodeJob *job)
{
    // This runs between setjmp and the library's longjmp, so no exception may leave it; any throw
    // becomes null, which runDecode reports as NoMemory.
    try {
        const jpeg_decompress_struct &c = job->cinfo;
        QImage &image = *static_cast<QImage *>(job->target);
        const int width = int(c.output_width), height = int(c.output_height);
        // One component means quantised output: the colormap has one row for grey or three for
        // RGB, each actual_number_of_colors long.
        if (c.output_components == 1) {
            image = QImage(width, height, QImage::Format_Indexed8);
            if (image.isNull())
                return nullptr;
            QList<QRgb> colours;
            for (int i = 0; i < c.actual_number_of_colors; ++i)
                colours.append(c.out_color_components == 1
                                   ? qRgb(c.colormap[0][i], c.colormap[0][i], c.colormap[0][i])
                                   : qRgb(c.colormap[0][i], c.colormap[1][i], c.colormap[2][i]));
            // Placed after the last quantised colour, e.g. at index 236 when the quantiser used
            // 236 colours; the fill uses it, so rows never written show white.
            colours.append(qRgb(255, 255, 255)); // rows never reached
            image.setColorTable(colours);
            image.fill(uint(colours.size() - 1));
        } else {
            image = QImage(width, height, QImage::Format_RGB32);
            if (image.isNull())
                return nullptr;
            image.fill(Qt::white);
        }
        job->stride = long(image.bytesPerLine());
        return image.bits();
    } catch (...) {
        return nullptr;
    }
}

// CMYK as Adobe's programs write it is stored inverted (0 is full ink).
void cmykToRgb(QImage &image, int rows, bool inverted)
{
    for (int y = 0; y < rows; ++y) {
        auto *line = reinterpret_cast<uchar *>(image.scanLine(y));
        auto *out = reinterpret_cast<QRgb *>(line);
        for (int x = 0; x < image.width(); ++x) {
            int c = line[4 * x], m = line[4 * x + 1], yellow = line[4 * x + 2], k = line[4 * x + 3];
            // Plain CMYK is flipped into the inverted form, where 255 means no ink, before mixing
            // with K. Example: inverted C=255 M=0 Y=255 K=255 gives rgb(255, 0, 255); with K=128
            // it gives rgb(128, 0, 128).
            if (!inverted)
                c = 255 - c, m = 255 - m, yellow = 255 - yellow, k = 255 - k;
            out[x] = qRgb(c * k / 255, m * k / 255, yellow * k / 255);
        }
    }
}

QImage oriented(const QImage &image, int orientation)
{
    QTransform turn;
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(turn.rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(turn.rotate(90)).mirrored(true, false);
    case 6: return image.transformed(turn.rotate(90));
    case 7: return image.transformed(turn.rotate(90)).mirrored(false, true);
    case 8: return image.transformed(turn.rotate(270));
    default: return image;
    }
}

// ---- compression ------------------------------------------------------------

struct CompressJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    const unsigned char *pixels; // RGB, 3 bytes per pixel
    long stride;
    int width;
    int height;
    int quality;
    unsigned char *out; // malloc'ed by the library
    unsigned long outSize;
};

bool runCompress(CompressJob *job)
{
    jpeg_compress_struct *cinfo = &job->cinfo;
    cinfo->err = installErrors(job->err);
    if (setjmp(job->err.jump)) {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &job->out, &job->outSize);
    cinfo->image_width = JDIMENSION(job->width);
    cinfo->image_height = JDIMENSION(job->height);
    // in_color_space must be set before jpeg_set_defaults, which picks its settings from it.
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        auto row = const_cast<JSAMPROW>(job->pixels + long(cinfo->next_scanline) * job->stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

// The text of a failure, with the picture's size as the header gave it.
PictureError failureError(const ErrorManager &err, const jpeg_decompress_struct *cinfo)
{
    // Our own three failures arise only in decoding, where cinfo is given; compress passes null
    // and reaches the code-based checks, which test it.
    switch (err.failure) {
    case TooLarge:
        return tooLargeError(cinfo->image_width, cinfo->image_height);
    case TooManyScans:
        return PictureError(QStringLiteral("JPEG error: more than %1 scans").arg(kMaxScans));
    case NoMemory:
        return PictureError(QStringLiteral("Not enough memory to decode a picture of %1 x %2 pixels")
                                .arg(cinfo->output_width)
                                .arg(cinfo->output_height));
    default:
        break;
    }
    if (cinfo && err.code == JERR_IMAGE_TOO_BIG)
        return tooLargeError(cinfo->image_width, cinfo->image_height);
    if (cinfo && err.code == JERR_BAD_PRECISION)
        return PictureError(QStringLiteral("JPEG error #%1: %2-bit JPEG pictures are not supported")
                                .arg(err.code)
                                .arg(cinfo->data_precision));
    return PictureError(QStringLiteral("JPEG error #%1").arg(err.code));
}

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

Header readHeader(const QByteArray &data)
{
    HeaderJob job{};
    job.data = bytesOf(data);
    job.size = static_cast<unsigned long>(data.size());
    if (!runReadHeader(&job))
        throw failureError(job.err, &job.cinfo);
    const jpeg_decompress_struct &c = job.cinfo;
    Header header;
    header.width = int(c.image_width);
    header.height = int(c.image_height);
    header.grayscale = c.jpeg_color_space == JCS_GRAYSCALE;
    header.cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    header.adobeInverted = header.cmyk && c.saw_Adobe_marker;
    header.progressive = c.progressive_mode;
    header.orientation = job.orientation;
    return header;
}

Decoded decode(const QByteArray &data, Output output)
{
    Decoded result;
    auto job = std::make_unique<DecodeJob>(); // value-initialised: all zero
    job->data = bytesOf(data);
    job->size = static_cast<unsigned long>(data.size());
    job->paletted = output == Output::Paletted8;
    job->prepareTarget = prepareImage;
    job->target = &result.image;
    if (!runDecode(job.get()))
        result.fault = failureError(job->err, &job->cinfo).message();
    result.truncated = job->err.truncated;
    // Only the rows actually decoded are converted; the later rows of the RGB32 image already hold
    // white.
    if (job->cmyk && !result.image.isNull())
        cmykToRgb(result.image, int(job->rowsDone), job->cinfo.saw_Adobe_marker);
    if (!result.image.isNull())
        result.image = oriented(result.image, job->orientation);
    return result;
}

QByteArray compress(const QImage &image, int quality)
{
    if (image.width() == 0 || image.height() == 0)
        return {};
    // RGB888 matches input_components 3 and JCS_RGB; its rows may be padded, so stride is passed
    // separately.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    CompressJob job{};
    job.pixels = rgb.constBits();
    job.stride = long(rgb.bytesPerLine());
    job.width = rgb.width();
    job.height = rgb.height();
    job.quality = quality;
    const bool done = runCompress(&job);
    QByteArray result;
    // The bytes are copied before the library's buffer is freed; std::free runs on both paths and
    // does nothing when no buffer was ever allocated.
    if (done)
        result = QByteArray(reinterpret_cast<const char *>(job.out), qsizetype(job.outSize));
    std::free(job.out);
    if (!done)
        throw failureError(job.err, nullptr);
    return result;
}

} // namespace imaging::jpeg
