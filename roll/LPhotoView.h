// The photo grid "学生照片游览": the students of a list as photo cells, five to a line, over the whole screen.
#pragma once

#include "common/core/FormBase.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QDialog>
#include <QImage>
#include <QStyledItemDelegate>

class StudentGrid;

namespace Ui {
class TLPhotoViewF;
}

// The rows of a student list laid out as cells, five to a line, in the list's order: cell (r, c) is row r * 5 + c.
class PhotoCellsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr int kRowRole = Qt::UserRole + 1; // the list row of a cell, or -1 past the last row

    explicit PhotoCellsModel(StudentGrid& students, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The cell of a list row.
    QModelIndex cellOf(int row) const;

    // The photo of a list row, read from the list's table by the student's ID when first needed.
    QImage photo(int row) const;

private:
    StudentGrid& students_;
    mutable QCache<qlonglong, QImage> photos_;
};

// One cell: "学号：" with the number, "性别：" with the sex, the name, a fixed picture and the photo below.
class PhotoCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 134;
    static constexpr int kHeight = 151;
    static constexpr int kPhotoHeight = 98;

    PhotoCellDelegate(const PhotoCellsModel* cells, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const PhotoCellsModel* cells_;
    QIcon picture_;
};

// The photo grid "学生照片游览": the rows of the list that opened it as photo cells, over the whole screen. The cell
// chosen is the list's current row; rows are neither added nor removed here.
class TLPhotoViewF : public FormBase<TLPhotoViewF, QDialog, Ui::TLPhotoViewF> {
    Q_OBJECT
public:
    TLPhotoViewF(StudentGrid& students, QWidget* owner);
    ~TLPhotoViewF() override;

    PhotoCellsModel* cells() const { return cells_; }

private:
    StudentGrid& students_;
    PhotoCellsModel* cells_;
};

extern TLPhotoViewF* LPhotoViewF;
