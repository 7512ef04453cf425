// The photo entry "学生照片录入": take a picture from a file or the clipboard as the current student's photo.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

class StudentGrid;

namespace Ui {
class TLPhotoInF;
}

// The photo entry "学生照片录入": a picture file (BMP or JPEG) or a picture from the clipboard, a band drawn over
// the face, and the selection stored as the current student's photo. It works on the rows and the current row of
// the list that opens it; the photo reaches the database when that list is saved.
class TLPhotoInF : public FormBase<TLPhotoInF, QDialog, Ui::TLPhotoInF> {
    Q_OBJECT
public:
    TLPhotoInF(StudentGrid& students, QWidget* owner);
    ~TLPhotoInF() override;

    // State of the window.
    QPoint BandStart;
    QPoint BandEnd;
    bool Dragging = false;
    QImage PasteBitmap;
    bool PastePending = false;
    bool PasteMoving = false;
    QPoint PasteMovePoint;

    // The picture being worked on (what the picture control shows).
    QImage picture() const { return picture_; }
    void setPicture(const QImage& picture);
    bool bandShown() const { return bandShown_; }

public slots:
    void mmiOpenFileClick();
    void mmiCopyClick();
    void mmiCutClick();
    void mmiPasteClick();
    void mmiEditClick();      // enables the commands on the selection
    void ToolButton7Click();  // store the selection
    void ToolButton9Click();  // help
    void ToolButton10Click(); // close
    void BitBtn1Click();      // previous student
    void BitBtn2Click();      // next student
    void ClipboardChanged();

    void imgDrawingPadMouseDown(Qt::MouseButton button, const QPoint& at);
    void imgDrawingPadMouseMove(const QPoint& at);
    void imgDrawingPadMouseUp();
    void pbPasteBoxMouseDown(Qt::MouseButton button, const QPoint& at);
    void pbPasteBoxMouseMove(const QPoint& at);
    void pbPasteBoxMouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStudent();
    void commitPaste();
    void paintPad();
    void paintPasteBox();

    StudentGrid& students_;
    QImage picture_;
    bool bandShown_ = false;
};

extern TLPhotoInF* LPhotoInF;
