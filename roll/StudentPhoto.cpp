/*
 * Reads JPEG and BMP picture files into RGB32 images, converts photos to and from their stored BMP
 * bytes, cuts out the inside of a rubber-band selection, and shows a stored photo in a label.
 * decodeJpeg checks for empty input and hands the bytes to decodeInto, which owns all libjpeg
 * state. Fatal libjpeg errors longjmp back into decodeInto through jpegErrorExit. readPictureFile
 * picks the BMP or JPEG path by extension.
 */
#include "roll/StudentPhoto.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the decoder.
struct JpegErrors {
    // manager must stay the first member, because jpegErrorExit casts libjpeg's err pointer back
    // to the whole JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, since decodeInto copies it out after setjmp returns 1.
void jpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces the default output_message, which would print libjpeg's warnings to stderr.
void jpegQuiet(j_common_ptr) {}

// Where the decoder puts the rows: the caller's image, made at the size the header gives.
struct JpegTarget {
    QImage* image;
};

// Null when QImage could not allocate the size the header gives, for example an oversized picture.
uchar* makeTarget(JpegTarget* target, int width, int height) {
    *target->image = QImage(width, height, QImage::Format_RGB888);
    return target->image->isNull() ? nullptr : target->image->bits();
}

// The decoding itself, between setjmp and the jump back: only plain C data lives in this frame.
bool decodeInto(const unsigned char* data, unsigned long size, JpegTarget* target, char* message) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = jpegQuiet;
    errors.message[0] = 0;
    // setjmp returns 0 on the first pass. A nonzero return means a libjpeg call below jumped here,
    // so the decompressor is destroyed and its message copied out.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    uchar* bits = makeTarget(target, int(info.output_width), int(info.output_height));
    // JCS_RGB should yield three bytes per pixel to match RGB888; any other component count is
    // refused rather than written into the rows.
    if (!bits || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", "the picture is too large or of an unknown colour kind");
        return false;
    }
    // Rows are placed at bytesPerLine, which QImage pads to a multiple of 4. For width 5, 15 pixel
    // bytes sit in a 16-byte line.
    const qsizetype stride = target->image->bytesPerLine();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bits + stride * qsizetype(info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes, QString* error) {
    QImage image;
    JpegTarget target{&image};
    char message[JMSG_LENGTH_MAX] = {0};
    // Empty bytes never reach libjpeg, and their error text is "empty file".
    if (bytes.isEmpty() || !decodeInto(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       (unsigned long)bytes.size(), &target, message)) {
        if (error)
            *error = bytes.isEmpty() ? QStringLiteral("empty file") : QString::fromLocal8Bit(message);
        return QImage();
    }
    return image;
}

QImage readPictureFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toUpper();
    QFile file(path);
    if ((suffix != "JPG" && suffix != "JPEG" && suffix != "BMP") || !file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.readAll();
    // Both paths end in RGB32; a null result stays null.
    if (suffix == "BMP")
        return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    return decodeJpeg(bytes).convertToFormat(QImage::Format_RGB32);
}

QByteArray photoBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

QImage photoImage(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QImage();
    // BMP is tried first, then Qt guesses the format from the bytes.
    QImage image = QImage::fromData(bytes, "BMP");
    if (image.isNull())
        image = QImage::fromData(bytes);
    return image;
}

bool bandHasArea(const QPoint& start, const QPoint& end) {
    return start.x() != end.x() && start.y() != end.y();
}

QRect bandInside(const QPoint& start, const QPoint& end) {
    const int left = std::min(start.x(), end.x()), top = std::min(start.y(), end.y());
    const int width = std::abs(end.x() - start.x()), height = std::abs(end.y() - start.y());
    // Example: corners (10,20) and (4,30) give left 4, top 20, width 6 and height 10, so
    // QRect(5,21,4,8).
    return QRect(left + 1, top + 1, std::max(1, width - 2), std::max(1, height - 2));
}

QImage selectionPicture(const QImage& picture, const QPoint& start, const QPoint& end) {
    const QSize size(std::abs(end.x() - start.x()), std::abs(end.y() - start.y()));
    if (size.isEmpty())
        return QImage();
    QImage inside = picture.copy(bandInside(start, end)).convertToFormat(QImage::Format_RGB32);
    // The inside is stretched back to the band's full size without smoothing.
    return inside.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void showPhoto(QLabel* label, const QByteArray& bytes) {
    const QImage picture = photoImage(bytes);
    if (picture.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    const QSize room = label->contentsRect().size();
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The photo is only shrunk; one smaller than the label keeps its own size.
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(pixmap);
}
