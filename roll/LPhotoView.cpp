/*
 * Shows the rows of a student list as a grid of photo cards. PhotoCellsModel maps each list row to
 * a table cell, and PhotoCellDelegate paints a card from that cell's text lines and the row's
 * photo. TLPhotoViewF ties the table view's current cell to the list's current row. A photo comes
 * from the list's Photo column when it has one. Otherwise it is read from the database by student
 * ID, scaled to the card and kept in photos_, which is emptied whenever the list resets.
 */
#include "roll/LPhotoView.h"

#include "common/core/SharedRoutines.h"
#include "platform/Database.h"
#include "roll/StudentPhoto.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_LPhotoView.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

TLPhotoViewF* LPhotoViewF = nullptr;

// ---- Cells

PhotoCellsModel::PhotoCellsModel(StudentGrid& students, QObject* parent)
    : QAbstractTableModel(parent), students_(students), photos_(400) {
    // After a reset, IDs may belong to other rows or to changed photos, so the cache is dropped.
    // The begin/end pair tells the view that the cell count may change.
    connect(&students_.rows(), &DataSet::reset, this, [this] {
        beginResetModel();
        photos_.clear();
        endResetModel();
    });
}

int PhotoCellsModel::rowCount(const QModelIndex& parent) const {
    // Rounds up. 12 rows over 5 columns gives (12 + 4) / 5 = 3 lines; the last line has two cards
    // and three empty cells. A valid parent gets 0 because the table is flat.
    return parent.isValid() ? 0 : (students_.rows().rowCount() + kColumns - 1) / kColumns;
}

int PhotoCellsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant PhotoCellsModel::data(const QModelIndex& index, int role) const {
    // Only the row role and the display role are answered; any other role gets an empty QVariant.
    if (!index.isValid() || (role != kRowRole && role != Qt::DisplayRole))
        return QVariant();
    const DataSet& rows = students_.rows();
    // Cell (2, 1) stands for list row 2 × 5 + 1 = 11.
    const int row = index.row() * kColumns + index.column();
    if (role == kRowRole)
        return row < rows.rowCount() ? row : -1;
    if (row >= rows.rowCount())
        return QVariant();
    auto text = [&](const char* field) {
        const int column = rows.columnIndex(field);
        return column >= 0 ? rows.text(row, column) : QString();
    };
    // The delegate draws these three lines top to bottom in this order.
    return QStringList{"学号：" + text("StudentNo"), "性别：" + text("Sex"), text("Name")};
}

QModelIndex PhotoCellsModel::cellOf(int row) const {
    // The inverse of data's mapping: row 11 gives cell (2, 1). Row -1 gives an invalid index, so
    // no cell becomes current.
    return row < 0 ? QModelIndex() : index(row / kColumns, row % kColumns);
}

QImage PhotoCellsModel::photo(int row) const {
    const DataSet& rows = students_.rows();
    // When the list carries the photo, it is decoded on every call, without caching or scaling.
    // The delegate fits it to the box.
    if (const int column = rows.columnIndex("Photo"); column >= 0)
        return photoImage(rows.value(row, column).toByteArray());
    // The cache is keyed by student ID, not by list row, so an entry still matches after the rows
    // are reordered.
    const qlonglong id = rows.value(row, "ID").toLongLong();
    if (QImage* cached = photos_.object(id))
        return *cached;
    // One bound query per uncached row, against the list's own table.
    const QByteArray bytes =
        db::scalar(students_.data(), "Select Photo From " + db::quoteName(students_.setup().table) + " Where ID=:ID",
                   {{"ID", id}})
            .toByteArray();
    QImage picture = photoImage(bytes);
    // Scaling here keeps the cached images card-sized. A row with no photo caches a null image
    // too, so it is not queried again.
    if (!picture.isNull())
        picture = picture.scaled(PhotoCellDelegate::kWidth, PhotoCellDelegate::kPhotoHeight, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    // QCache takes ownership of the new image. Each entry costs 1, so at most 400 photos are kept
    // and older ones are evicted.
    photos_.insert(id, new QImage(picture));
    return picture;
}

PhotoCellDelegate::PhotoCellDelegate(const PhotoCellsModel* cells, QObject* parent)
    : QStyledItemDelegate(parent), cells_(cells) {
    // The icon comes from the parent widget's style. A parent that is not a widget leaves the icon
    // null.
    if (auto* widget = qobject_cast<QWidget*>(parent))
        picture_ = widget->style()->standardIcon(QStyle::SP_FileDialogInfoView);
}

QSize PhotoCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The fixed size matches the section sizes set on the grid's headers.
    return {kWidth, kHeight};
}

void PhotoCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.data(PhotoCellsModel::kRowRole).toInt();
    // Empty cells past the last list row are not painted at all.
    if (row < 0)
        return;
    painter->save();
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(cell, selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // The text starts 22 pixels in, leaving room for the 16-pixel icon drawn at x + 3.
    const QRect text = cell.adjusted(22, 2, -2, 0);
    // With the card 151 high and the photo 98, each text line gets (151 - 98 - 4) / 3 = 16 pixels.
    const int line = (cell.height() - kPhotoHeight - 4) / 3;
    const QStringList lines = index.data(Qt::DisplayRole).toStringList();
    for (int i = 0; i < lines.size() && i < 3; ++i)
        painter->drawText(QRect(text.left(), text.top() + i * line, text.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    picture_.paint(painter, QRect(cell.left() + 3, cell.top() + 4, 16, 16));
    // The photo occupies the lowest 98 pixel rows of the cell, across its full width.
    const QRect photoBox(cell.left(), cell.bottom() + 1 - kPhotoHeight, cell.width(), kPhotoHeight);
    const QImage photo = cells_->photo(row);
    if (!photo.isNull()) {
        // The photo is fitted and centred. A 200×200 photo in the 134×98 box becomes 98×98, placed
        // (134 - 98) / 2 = 18 pixels from the left.
        const QSize size = photo.size().scaled(photoBox.size(), Qt::KeepAspectRatio);
        const QRect target(photoBox.left() + (photoBox.width() - size.width()) / 2,
                           photoBox.top() + (photoBox.height() - size.height()) / 2, size.width(), size.height());
        painter->drawImage(target, photo);
    }
    painter->restore();
}

// ---- Window

TLPhotoViewF::TLPhotoViewF(StudentGrid& students, QWidget* owner)
    : FormBase(this, &LPhotoViewF, owner), students_(students) {
    setObjectName("LPhotoViewF");
    cells_ = new PhotoCellsModel(students_, this);
    QTableView* grid = ui->DBCtrlGrid1;
    grid->setModel(cells_);
    // The delegate is parented to the grid, so its icon comes from the grid's style.
    grid->setItemDelegate(new PhotoCellDelegate(cells_, grid));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Fixed section sizes keep every card at the delegate's size, whatever the window width.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setDefaultSectionSize(PhotoCellDelegate::kWidth);
    grid->verticalHeader()->setDefaultSectionSize(PhotoCellDelegate::kHeight);
    // Opens on the list's current row. A row of -1 leaves no cell current.
    grid->setCurrentIndex(cells_->cellOf(students_.currentRow()));
    // The cell chosen is the list's current row.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Empty cells (-1) and invalid indexes leave the list's current row unchanged.
        const int row = current.data(PhotoCellsModel::kRowRole).toInt();
        if (current.isValid() && row >= 0)
            students_.setCurrentRow(row);
    });
    FillAvailableScreen(this);
}

TLPhotoViewF::~TLPhotoViewF() = default;
