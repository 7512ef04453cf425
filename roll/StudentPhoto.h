// Student photos: reading JPEG and BMP pictures and the stored form of a photo.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;

// Pictures of the photo entry and the stored form of a student's photo.

// Decodes a JPEG picture with libjpeg. A null image with *error when the bytes are no JPEG picture it can read.
QImage decodeJpeg(const QByteArray& bytes, QString* error = nullptr);

// Reads a picture file by its extension, in any letter case: ".jpg" and ".jpeg" as JPEG, ".bmp" as a Windows
// bitmap. A null image for any other extension, and for a file that cannot be read or decoded.
QImage readPictureFile(const QString& path);

// The stored form of a photo (XStudents.Photo): a Windows bitmap file image of the picture's size.
QByteArray photoBytes(const QImage& picture);
// The picture of a stored photo; null when there is none or it cannot be read.
QImage photoImage(const QByteArray& bytes);

// The selection band from one corner to the other: it has an area when the corners differ in x and in y.
bool bandHasArea(const QPoint& start, const QPoint& end);
// The part of the picture the band selects: the area inside the band's line, from (smaller x + 1, smaller y + 1)
// up to (larger x - 1, larger y - 1), larger ones excluded; at least one pixel each way.
QRect bandInside(const QPoint& start, const QPoint& end);
// The selection picture: the inside of the band stretched to |dx| x |dy| pixels (the size of the band).
QImage selectionPicture(const QImage& picture, const QPoint& start, const QPoint& end);

// Shows a stored photo in a label, scaled to fit it (its sides kept in proportion); an empty label when there is
// none.
void showPhoto(QLabel* label, const QByteArray& bytes);
