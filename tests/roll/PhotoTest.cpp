/*
 * Tests the photo window: cropping the inside of a rubber band from a picture, reading picture
 * files by extension, storing a crop in the roster's Photo field, and copying, cutting and pasting
 * pieces on the drawing pad. The helpers build a red test picture with a blue block and check
 * colours with tolerance. They also drag a band across the pad with press, move and release. Each
 * test drives the window by clicking buttons found by object name. File dialogs are answered from
 * dialog_script, and an answer must be queued before the click that opens the dialog.
 */
#include "roll/LPhotoIn.h"
#include "roll/LStuMang.h"
#include "roll/LStuMangJP.h"
#include "roll/StudentPhoto.h"
#include "tests/roll/RollTest.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImageWriter>
#include <QLabel>

using namespace rolltest;

namespace {

using Photos = RollFixture;

// A red picture with a blue block at its right.
QImage redPicture() {
    // RGB32 keeps every pixel opaque, so pixel() values compare directly. The blue block covers
    // columns 150 to 199.
    QImage picture(200, 160, QImage::Format_RGB32);
    picture.fill(QColor(220, 20, 20));
    for (int y = 0; y < 160; ++y)
        for (int x = 150; x < 200; ++x)
            picture.setPixel(x, y, qRgb(20, 20, 220));
    return picture;
}

bool reddish(QRgb p) {
    // Ranges instead of exact values, because a JPEG round trip shifts colours a little while
    // (220,20,20) and (20,20,220) stay clearly apart.
    return qRed(p) > 170 && qGreen(p) < 70 && qBlue(p) < 70;
}

// Every pixel of the picture is of the red part: no band line, no blue.
bool allRed(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!reddish(picture.pixel(x, y)))
                return false;
    // A null picture has no rows, so the loops never run; this check keeps it from counting as all
    // red.
    return !picture.isNull();
}

void drawBand(QWidget* pad, QPoint from, QPoint to) {
    // Press, then move, then release: the band takes its start from the press and its end from the
    // release.
    QTest::mousePress(pad, Qt::LeftButton, {}, from);
    QTest::mouseMove(pad, to);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, to);
}

} // namespace

TEST(PhotoSelection, TakesTheInsideOfTheBandAtTheBandsSize) {
    QImage picture(200, 100, QImage::Format_RGB32);
    // The red channel holds x and the green channel holds y, both under 256, so any crop pixel
    // tells where it came from.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, qRgb(x, y, 0));
    // The corners come in reverse order. The inside, without the band line, is x 41..98 and y
    // 21..78, which is 58 by 58. It is stretched to the band's 60 by 60, so the crop's corner
    // pixels come from (41,21) and (98,78).
    const QImage selection = selectionPicture(picture, {100, 80}, {40, 20});
    EXPECT_EQ(selection.size(), QSize(60, 60));
    EXPECT_EQ(bandInside({100, 80}, {40, 20}), QRect(QPoint(41, 21), QPoint(98, 78)));
    EXPECT_EQ(selection.pixel(0, 0), qRgb(41, 21, 0));
    EXPECT_EQ(selection.pixel(59, 59), qRgb(98, 78, 0));
    // A band needs some width and some height; a zero in either gives no area.
    EXPECT_FALSE(bandHasArea({10, 10}, {10, 10})); // a click without moving
    EXPECT_FALSE(bandHasArea({10, 10}, {50, 10})); // a band one pixel high
    EXPECT_TRUE(bandHasArea({10, 10}, {11, 11}));
    // Photos are stored as BMP bytes, which begin with the "BM" signature.
    const QByteArray stored = photoBytes(selection);
    EXPECT_TRUE(stored.startsWith("BM"));
    EXPECT_EQ(photoImage(stored).size(), QSize(60, 60));
}

TEST(PhotoFiles, JpegAndBmpByTheirExtensionOthersRefused) {
    QTemporaryDir dir;
    const QImage picture = redPicture();
    // The upper-case ".JPEG" extension still reads. c.gif holds the same JPEG data yet is refused
    // for its extension, and d.jpg has a good extension but no picture.
    ASSERT_TRUE(QImageWriter(dir.filePath("a.JPEG"), "jpeg").write(picture));
    ASSERT_TRUE(picture.save(dir.filePath("b.bmp"), "BMP"));
    ASSERT_TRUE(QFile::copy(dir.filePath("a.JPEG"), dir.filePath("c.gif")));
    QFile garbage(dir.filePath("d.jpg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();

    const QImage jpeg = readPictureFile(dir.filePath("a.JPEG"));
    EXPECT_EQ(jpeg.size(), QSize(200, 160));
    EXPECT_TRUE(reddish(jpeg.pixel(20, 20)));
    // Column 180 lies in the blue block.
    EXPECT_FALSE(reddish(jpeg.pixel(180, 20)));
    EXPECT_EQ(readPictureFile(dir.filePath("b.bmp")).pixel(20, 20), picture.pixel(20, 20));
    EXPECT_TRUE(readPictureFile(dir.filePath("c.gif")).isNull());
    EXPECT_TRUE(readPictureFile(dir.filePath("d.jpg")).isNull());
    QString error;
    // A JPEG start marker followed by junk fails to decode and sets the error text.
    EXPECT_TRUE(decodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 broken", 12), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Photos, AJpegSelectionIsStoredWithoutTheBandAndShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(QImageWriter(dir.filePath("face.jpg"), "jpeg").write(redPicture()));
    TLStuMangF roster;
    // Photo mode adds the Photo column to the data set.
    click(&roster, "ToolButton20"); // photo mode
    ASSERT_GE(roster.ClientDataSet1->columnIndex("Photo"), 0);
    StudentGrid& g = *roster.Students;
    g.setCurrentRow(1);

    TLPhotoInF photos(g, &roster);
    photos.show();
    EXPECT_EQ(photos.findChild<QLabel*>("DBText1")->text(), "王芳");
    // Copy, cut and store stay disabled until a band is drawn.
    for (const char* name : {"ToolButton3", "ToolButton4", "ToolButton7"})
        EXPECT_FALSE(enabled(&photos, name)) << name;
    dialog_script::pushFile(dir.filePath("face.jpg"));
    photos.mmiOpenFileClick();
    ASSERT_EQ(photos.picture().size(), QSize(200, 160));
    auto* pad = photos.findChild<QWidget*>("imgDrawingPad");
    drawBand(pad, {100, 80}, {40, 20});
    EXPECT_TRUE(photos.bandShown());
    EXPECT_TRUE(enabled(&photos, "ToolButton7"));
    // Storing only marks the roster as changed; the database gets the photo when the roster saves.
    click(&photos, "ToolButton7");
    EXPECT_TRUE(roster.Changed);
    EXPECT_TRUE(stored(d.studentsA1[1], "Photo").isNull()); // not before the roster saves
    EXPECT_FALSE(photos.findChild<QLabel*>("DBImage1")->pixmap().isNull());

    // A file that is no readable picture keeps the picture and the photo.
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file begins with a JPEG marker but cannot be decoded, so the loaded picture and the band
    // are kept.
    broken.write("\xFF\xD8\xFF garbage");
    broken.close();
    dialog_script::pushFile(broken.fileName());
    photos.mmiOpenFileClick();
    EXPECT_EQ(dialog_script::lastText(), "你选择的图像类型不符，请重新选择！");
    EXPECT_EQ(photos.picture().size(), QSize(200, 160));
    EXPECT_TRUE(enabled(&photos, "ToolButton7")); // the band survives

    // The roster's save writes the photo to the database.
    click(&roster, "ToolButton4");
    const QImage back = photoImage(stored(d.studentsA1[1], "Photo").toByteArray());
    EXPECT_EQ(back.size(), QSize(60, 60));
    EXPECT_TRUE(allRed(back)); // the band line is not in it

    // The photo window of the roster shows it.
    roster.DBGrid1->setCurrentIndex(g.model()->index(g.currentRow(), column(g, "Photo")));
    roster.DBGrid1DblClick();
    auto* viewer = roster.findChild<TLStuMangJPF*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->findChild<QLabel*>("DBText1")->text(), "王芳");
    EXPECT_FALSE(viewer->findChild<QLabel*>("DBImage1")->pixmap().isNull());
}

TEST_F(Photos, MovesBetweenStudentsAndPastesPieces) {
    TLStuMangF roster;
    click(&roster, "ToolButton20");
    StudentGrid& g = *roster.Students;
    TLPhotoInF photos(g, &roster);
    photos.show();
    photos.setPicture(redPicture());
    EXPECT_EQ(g.currentRow(), 0);
    // Starting at row 0, two clicks reach row 2, the last of three students, so next is disabled
    // and previous is enabled.
    click(&photos, "BitBtn2");
    click(&photos, "BitBtn2");
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_FALSE(enabled(&photos, "BitBtn2"));
    EXPECT_TRUE(enabled(&photos, "BitBtn1"));
    EXPECT_EQ(photos.findChild<QLabel*>("DBText1")->text(), "李娜");

    // Copy a piece of the blue block, paste it, drag it, and put it into the picture with the next click.
    auto* pad = photos.findChild<QWidget*>("imgDrawingPad");
    // A band lying inside the blue block, 30 by 30.
    drawBand(pad, {160, 10}, {190, 40});
    click(&photos, "ToolButton3");
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(30, 30));
    EXPECT_TRUE(enabled(&photos, "ToolButton5"));
    click(&photos, "ToolButton5");
    auto* box = photos.findChild<QWidget*>("pbPasteBox");
    EXPECT_TRUE(photos.PastePending);
    EXPECT_TRUE(box->isVisible());
    // The pasted piece appears at the pad's top-left at the clipboard's size.
    EXPECT_EQ(box->geometry(), QRect(0, 0, 30, 30));
    // Dragging by (20,10) moves the box to (20,10).
    QTest::mousePress(box, Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(box, {25, 15});
    QTest::mouseRelease(box, Qt::LeftButton, {}, {25, 15});
    EXPECT_EQ(box->pos(), QPoint(20, 10));
    // The next click on the pad puts the piece in. It covers x 20..49 and y 10..39, so (30,20)
    // turns blue and (60,20) stays red.
    QTest::mousePress(pad, Qt::LeftButton, {}, {100, 100});
    QTest::mouseRelease(pad, Qt::LeftButton, {}, {100, 100});
    EXPECT_FALSE(photos.PastePending);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(reddish(photos.picture().pixel(30, 20)));
    EXPECT_TRUE(reddish(photos.picture().pixel(60, 20)));

    // Cut leaves white inside the band.
    drawBand(pad, {10, 100}, {50, 140});
    // Cut fills the inside of the band with white.
    click(&photos, "ToolButton4");
    EXPECT_EQ(photos.picture().pixel(30, 120), qRgb(255, 255, 255));
}
