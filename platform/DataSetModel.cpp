/*
 * Shows a DataSet in Qt item views. Model columns map to dataset columns through columns_: listed
 * fields first, then the rest unless only the listed ones are wanted. rows_ follows the dataset's
 * row signals, so each change is bracketed by Qt's begin and end calls. Per-field display settings
 * are kept by lower-case name and reapplied to every view registered through applyToView. Its
 * delegate picks an editable combo box for a pick list, a line edit for numbers and text, and Qt's
 * own editor for a Bool. It writes a value back only when the editor's text changed.
 */
#include "platform/DataSetModel.h"

#include "platform/ErrorLog.h"
#include "platform/TypingLimit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QValidator>

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), set_(dataSet) {
    rebuildColumns();
    rows_ = set_->rowCount();
    connect(set_, &DataSet::reset, this, [this] {
        const QStringList before = fields_;
        std::vector<int> beforeColumns = columns_;
        rebuildColumns();
        // When the field names are unchanged, all rows are removed and inserted again rather than
        // reset, so the views keep their column layout and widths.
        if (fields_ == before) {
            // Same columns, new rows: the views keep their column layout.
            if (rows_ > 0) {
                beginRemoveRows(QModelIndex(), 0, rows_ - 1);
                rows_ = 0;
                endRemoveRows();
            }
            if (set_->rowCount() > 0) {
                beginInsertRows(QModelIndex(), 0, set_->rowCount() - 1);
                rows_ = set_->rowCount();
                endInsertRows();
            }
            return;
        }
        // New columns: the views must hear of the reset while the model still answers with the old ones.
        std::vector<int> columns = std::move(columns_);
        QStringList fields = std::move(fields_);
        columns_ = std::move(beforeColumns);
        fields_ = before;
        beginResetModel();
        columns_ = std::move(columns);
        fields_ = std::move(fields);
        rows_ = set_->rowCount();
        endResetModel();
        applyToViews();
    });
    // rows_ changes only in the after signal, between begin and end; until then it still holds the
    // old count.
    connect(set_, &DataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(set_, &DataSet::rowInserted, this, [this](int) {
        ++rows_;
        endInsertRows();
    });
    connect(set_, &DataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(set_, &DataSet::rowRemoved, this, [this](int) {
        --rows_;
        endRemoveRows();
    });
    connect(set_, &DataSet::rowChanged, this, [this](int row) {
        // rows_ can lag the dataset, for instance while its controls are disabled, so rows the
        // views don't know of are skipped.
        if (row < rows_ && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// Listed fields come first in their given order; unknown and repeated ones are skipped. For
// example, dataset [A,B,C] with order [C,x,C] gives columns [2,0,1], and with onlyOrdered_ just
// [2]. fields_ takes the dataset's spelling of each name.
void DataSetModel::rebuildColumns() {
    columns_.clear();
    std::vector<char> placed(size_t(set_->columnCount()), 0);
    for (const QString& field : order_) {
        const int c = set_->columnIndex(field);
        if (c >= 0 && !placed[size_t(c)]) {
            columns_.push_back(c);
            placed[size_t(c)] = 1;
        }
    }
    for (int c = 0; c < set_->columnCount() && !onlyOrdered_; ++c)
        if (!placed[size_t(c)])
            columns_.push_back(c);
    fields_.clear();
    for (int c : columns_)
        fields_ << set_->column(c).name;
}

void DataSetModel::applyToViews() const {
    for (const QPointer<QTableView>& view : views_)
        if (view)
            applyToView(view);
}

int DataSetModel::fieldColumn(int modelColumn) const {
    return modelColumn >= 0 && modelColumn < int(columns_.size()) ? columns_[size_t(modelColumn)] : -1;
}

// -1 both for a field the dataset lacks and for one not shown; columns_ never holds -1, so an
// unknown field never matches.
int DataSetModel::modelColumn(const QString& field) const {
    const int c = set_->columnIndex(field);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == c)
            return int(i);
    return -1;
}

QString DataSetModel::fieldName(int modelColumn) const {
    return modelColumn >= 0 && modelColumn < fields_.size() ? fields_[modelColumn] : QString();
}

// Creates the entry when missing. Since settings are keyed by lower-case name, they can be set
// before the field exists and survive any column rebuild.
DataSetModel::ColumnInfo& DataSetModel::info(const QString& field) {
    return info_[field.toLower()];
}

const DataSetModel::ColumnInfo* DataSetModel::infoOf(int modelColumn) const {
    auto it = info_.constFind(fieldName(modelColumn).toLower());
    return it == info_.constEnd() ? nullptr : &it.value();
}

void DataSetModel::setColumnOrder(const QStringList& fields) {
    placeColumns(fields, false);
}

void DataSetModel::setOnlyColumns(const QStringList& fields) {
    placeColumns(fields, true);
}

// Changing the column set resets the whole model, then reapplies hiding and widths to the
// registered views.
void DataSetModel::placeColumns(const QStringList& fields, bool only) {
    beginResetModel();
    order_ = fields;
    onlyOrdered_ = only;
    rebuildColumns();
    rows_ = set_->rowCount();
    endResetModel();
    applyToViews();
}

void DataSetModel::columnSettingChanged(const QString& field) {
    const int c = modelColumn(field);
    // A field not shown has no header to update; its setting waits in info_.
    if (c < 0)
        return;
    emit headerDataChanged(Qt::Horizontal, c, c);
    applyToViews();
}

void DataSetModel::setCaption(const QString& field, const QString& caption) {
    info(field).caption = caption;
    columnSettingChanged(field);
}

// A width is no header data: the views showing the column take the new width, and every other column keeps the
// width it has (one a user dragged included).
void DataSetModel::setColumnWidth(const QString& field, int pixels) {
    // The width is kept even when the column is not shown; applyToView uses it later.
    info(field).width = pixels;
    const int c = modelColumn(field);
    if (c < 0)
        return;
    for (const QPointer<QTableView>& view : views_)
        if (view && view->model() == this)
            applyWidth(view, c);
}

void DataSetModel::applyWidth(QTableView* view, int modelColumn) const {
    const int width = columnWidth(modelColumn);
    // A width of 0 or less, or none set (-1), falls back to the header's default size.
    view->setColumnWidth(modelColumn, width > 0 ? width : view->horizontalHeader()->defaultSectionSize());
}

void DataSetModel::setColumnVisible(const QString& field, bool visible) {
    info(field).visible = visible;
    columnSettingChanged(field);
}

void DataSetModel::setColumnReadOnly(const QString& field, bool readOnly) {
    // No signal is needed: flags reads this on every call, so the next edit attempt sees it.
    info(field).readOnly = readOnly;
}

void DataSetModel::setPickList(const QString& field, const QStringList& values) {
    // Read when an editor opens, through PickListRole, so it takes effect at the next edit.
    info(field).pickList = values;
}

void DataSetModel::setMaxLength(const QString& field, int characters) {
    info(field).maxLength = characters;
}

void DataSetModel::setTitleAlignment(const QString& field, Qt::Alignment alignment) {
    info(field).titleAlignment = alignment;
    columnSettingChanged(field);
}

QString DataSetModel::caption(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i && !i->caption.isEmpty() ? i->caption : fieldName(modelColumn);
}

int DataSetModel::columnWidth(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i ? i->width : -1;
}

bool DataSetModel::isColumnVisible(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    // A column without settings is shown.
    return !i || i->visible;
}

bool DataSetModel::isColumnReadOnly(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i && i->readOnly;
}

QStringList DataSetModel::pickList(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i ? i->pickList : QStringList();
}

int DataSetModel::maxLength(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i ? i->maxLength : 0;
}

Qt::Alignment DataSetModel::titleAlignment(int modelColumn) const {
    const ColumnInfo* i = infoOf(modelColumn);
    return i ? i->titleAlignment : Qt::Alignment();
}

void DataSetModel::applyToView(QTableView* view) const {
    // Views showing another model are ignored. A view is registered once, and QPointer drops views
    // that were destroyed.
    if (!view || view->model() != this)
        return;
    if (!views_.contains(view))
        views_ << view;
    // An existing PickListDelegate is kept; any other delegate is replaced.
    if (!qobject_cast<PickListDelegate*>(view->itemDelegate()))
        view->setItemDelegate(new PickListDelegate(view));
    // Rows as high as a line of text, like the grids of a desktop program (the CJK fonts' line height would
    // otherwise make every row twice as high as its text).
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    for (int c = 0; c < columnCount(); ++c) {
        view->setColumnHidden(c, !isColumnVisible(c));
        applyWidth(view, c);
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    const int c = fieldColumn(index.column());
    // While the dataset's controls are disabled its rows may differ from what the views were told.
    if (!index.isValid() || c < 0 || c >= set_->columnCount() || index.row() >= set_->rowCount())
        return QVariant();
    const DataSet::Type type = set_->column(c).type;
    switch (role) {
    case Qt::DisplayRole:
        return set_->text(index.row(), c);
    case Qt::EditRole:
        // Text and dates are edited as the displayed text, and other kinds as their values.
        if (type == DataSet::Type::Text || type == DataSet::Type::Date)
            return set_->text(index.row(), c);
        return set_->value(index.row(), c);
    case Qt::TextAlignmentRole:
        if (type == DataSet::Type::Integer || type == DataSet::Type::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case PickListRole:
        return pickList(index.column());
    case MaxLengthRole:
        return maxLength(index.column());
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int c = fieldColumn(index.column());
    // Checking flags refuses edits to read-only and Blob columns, even from code that calls
    // setData directly.
    if (role != Qt::EditRole || !index.isValid() || c < 0 || index.row() >= set_->rowCount() ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An emptied cell holds no value.
    const QVariant v = value.typeId() == QMetaType::QString && value.toString().isEmpty() ? QVariant() : value;
    try {
        // Goes through DataSet::setValue, so the edit is logged and the dataset's rowChanged
        // updates the views.
        set_->setValue(index.row(), c, v);
    } catch (const DataSetError& e) {
        // The cell keeps its value; why the new one was refused goes to the error log.
        error_log::write(this, QStringLiteral("a value for %1 was refused").arg(fields_.value(index.column())),
                         error_log::causeOf(e));
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int c = fieldColumn(index.column());
    if (c >= 0 && !isColumnReadOnly(index.column()) && set_->column(c).type != DataSet::Type::Blob)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return caption(section);
        // An empty alignment gives no value, so the view keeps its default.
        if (role == Qt::TextAlignmentRole && titleAlignment(section))
            return int(titleAlignment(section));
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// The text an editor held once the cell's value was shown in it.
constexpr char kOpenedWith[] = "openedWithText";

// The editor of a cell with a pick list: its list opens at least as wide as its longest item, scroll bar and frame
// included, however narrow the cell.
class PickListBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QAbstractItemView* list = view();
        // Width of the widest item plus the list's frames. A scroll bar is added only when more
        // items exist than fit in the visible part of the list.
        int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
        if (count() > maxVisibleItems())
            width += list->verticalScrollBar()->sizeHint().width();
        // The list lies in a frame of the box's own, which keeps the width it is given at least.
        QWidget* frame = list->parentWidget();
        for (const QMargins margins :
             {frame->contentsMargins(), frame->layout() ? frame->layout()->contentsMargins() : QMargins()})
            width += margins.left() + margins.right();
        frame->setMinimumWidth(width);
        QComboBox::showPopup();
    }
};

QLineEdit* lineIn(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The editor itself when it is a line edit; otherwise, such as an editable combo box, the line
    // edit inside it. A null editor gives null.
    return line || !editor ? line : editor->findChild<QLineEdit*>();
}
} // namespace

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* editor = newEditor(parent, option, index);
    // The limit applies to the typed line of whichever editor was made.
    limitTyping(lineIn(editor), index.data(DataSetModel::MaxLengthRole).toInt());
    return editor;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    showValue(editor, index);
    // The text shown when the editor opened is kept, so setModelData can tell whether the user
    // changed anything.
    if (const QLineEdit* line = lineIn(editor))
        editor->setProperty(kOpenedWith, line->text());
}

bool PickListDelegate::leftAsOpened(const QWidget* editor) {
    const QLineEdit* line = lineIn(const_cast<QWidget*>(editor));
    const QVariant opened = editor ? editor->property(kOpenedWith) : QVariant();
    // False when there is no line edit or no recorded text, so such editors always write their
    // value.
    return line && opened.isValid() && line->text() == opened.toString();
}

QWidget* PickListDelegate::newEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QStringList values = index.data(DataSetModel::PickListRole).toStringList();
    if (!values.isEmpty()) {
        auto* box = new PickListBox(parent);
        // NoInsert keeps typed text out of the list; the typed text is still what gets written.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(values);
        box->setMaxVisibleItems(8);
        return box;
    }
    // The kind of the cell's column; of its value in a model other than a dataset's.
    bool whole = false, real = false, truth = false;
    const auto* model = qobject_cast<const DataSetModel*>(index.model());
    if (const int c = model ? model->fieldColumn(index.column()) : -1; c >= 0) {
        const DataSet::Type type = model->dataSet()->column(c).type;
        whole = type == DataSet::Type::Integer;
        real = type == DataSet::Type::Float;
        truth = type == DataSet::Type::Bool;
    } else {
        const int type = index.data(Qt::EditRole).typeId();
        whole = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                type == QMetaType::ULongLong;
        real = type == QMetaType::Double || type == QMetaType::Float;
        truth = type == QMetaType::Bool;
    }
    if (truth)
        return QStyledItemDelegate::createEditor(parent, option, index);
    // Qt's own editors of a number or a date are spin boxes: Up and Down would step the value.
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    if (whole || real) {
        // Whole numbers allow an optional minus and digits; reals also allow one decimal point.
        // Both patterns accept an empty line.
        line->setValidator(new QRegularExpressionValidator(
            QRegularExpression(whole ? QStringLiteral("-?[0-9]*") : QStringLiteral("-?[0-9]*\\.?[0-9]*")), line));
    }
    return line;
}

void PickListDelegate::showValue(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->isEditable()) {
        // The list opens at the cell's value when the list holds it; the line shows the value whatever it is.
        const QString value = index.data(Qt::EditRole).toString();
        // findText gives -1 when the value is not in the list, which clears the selection;
        // setCurrentText then still shows the value.
        box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
        box->setCurrentText(value);
        // Selected, as the view selects a line's text: a key typed or a paste replaces the value.
        box->lineEdit()->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // Opening a cell and leaving it untouched writes nothing, so no edit is logged and a value
    // shown in another form is not replaced by its text.
    if (!leftAsOpened(editor))
        takeValue(editor, model, index);
}

void PickListDelegate::takeValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->isEditable()) {
        // An emptied line reaches setData as an empty string, which stores null.
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool PickListDelegate::acceptsText(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Editors without a line edit, valid text, and text left as opened all pass.
    if (!line || line->hasAcceptableInput() || leftAsOpened(editor))
        return true;
    if (const QValidator* validator = line->validator()) {
        // fixup may repair the text; it is written back so the check below sees the repaired text.
        QString text = line->text();
        validator->fixup(text);
        line->setText(text);
    }
    return line->hasAcceptableInput();
}

bool PickListDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QStyledItemDelegate::eventFilter(object, event);
    // A text its validator refuses, even after its fix-up, keeps the editor open.
    if (!acceptsText(editor))
        return true;
    // A spin box's typed text is interpreted first, so the committed value matches what is shown.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        spin->interpretText();
    emit commitData(editor);
    emit closeEditor(editor, SubmitModelCache);
    // Returning true consumes the key, so the view does not act on it again.
    return true;
}
