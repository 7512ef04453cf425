/*
 * Builds the student list's query and filter columns and models its result: load fills a dataset,
 * order_ maps each shown row to a dataset row, and fields_ maps list columns to dataset columns.
 * Sorting, removal and state edits change order_ or dataset cells without a new query, and an
 * empty order_ shows as one placeholder row.
 */
#include "movements/StudentList.h"

#include "common/core/DictColumns.h"
#include "common/core/UnitCodeRange.h"
#include "platform/Gb2312.h"
#include "rollkeep/base/UnitStructure.h"

#include <algorithm>

const char* const kNoStudents = "没有学生";

namespace {
// The list's columns in the query, in list order (the sequence number is the row's position).
const char* const kFields[] = {"Name", "StudentNo", "Sex", "NativePlace", "PoliticsInfo", "CodeValue"};
const char* const kTitles[] = {"姓名", "学号", "性别", "籍贯", "政治面貌", "状态", "顺序号"};
constexpr int kColumns = 7;
} // namespace

// unitCodeRange gets an empty code here because only its condition text is used; load binds the
// chosen unit's values under the same AUnitCode names.
QString studentListSql(const QString& filterSql) {
    const QString own = "S.ClassID IN (Select ID From XClassStru Where " +
                        unitCodeRange({}, QStringLiteral("AUnitCode")).condition + ")";
    return "Select S.ID, S.Name, S.StudentNo, S.Sex, S.NativePlace, S.PoliticsInfo, C.CodeValue As CodeValue "
           "From XStudents As S INNER JOIN XCodeData As C On S.State=C.ID Where " +
           filter_builder::andCondition(own, filterSql) + " Order By S.StudentNo";
}

QList<FilterField> studentFilterFields(const QSqlDatabase& data) {
    QList<FilterField> fields;
    for (const DictColumn& c : readDictColumns(data, "XStudents")) {
        if (c.dataType == "数值" || c.dataType == "图像")
            continue;
        // The S. prefix matches the query's alias, and a column with no dictionary caption is
        // offered under its field name.
        fields.append({c.caption.isEmpty() ? c.fieldName : c.caption, "S." + c.fieldName,
                       c.dataType == "日期" ? FilterFieldClass::Date : FilterFieldClass::Text});
    }
    fields.append({"学生状态", "C.CodeValue", FilterFieldClass::Text});
    return fields;
}

StudentListModel::StudentListModel(QObject* parent) : QAbstractTableModel(parent) {
    students_.setLogChanges(false);
}

void StudentListModel::load(const QSqlDatabase& data, const QString& unitCode, const FilterCondition& filter) {
    QVariantMap params = filter.values;
    // These are added after the filter's values, so the unit's binding wins on a shared name.
    params.insert(unitCodeRange(unitCode, QStringLiteral("AUnitCode")).values);
    beginResetModel();
    // The reset is ended on failure too, which keeps the view's begin/end pair matched; order_ and
    // fields_ still describe the unchanged dataset.
    try {
        students_.fillFromQuery(data, studentListSql(filter.sql), params); // unchanged when it throws
    } catch (...) {
        endResetModel();
        throw;
    }
    fields_.clear();
    // Columns are found by name, so the select's column order need not match the list's.
    for (const char* field : kFields)
        fields_.push_back(students_.columnIndex(field));
    order_.resize(size_t(students_.rowCount()));
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = int(i);
    sortRows();
    endResetModel();
}

QString StudentListModel::text(int datasetRow, int column) const {
    // The number is the dataset row plus one, the student's place in number order, so it stays
    // with the student through sorting and removal: the third row returned always shows 3.
    if (column == SequenceColumn)
        return QString::number(datasetRow + 1);
    return students_.text(datasetRow, fields_[size_t(column)]);
}

void StudentListModel::setSortKey(int key) {
    if (key < kSortName || key > kSortSequence)
        return;
    sortKey_ = key;
    beginResetModel();
    sortRows();
    endResetModel();
}

void StudentListModel::sortRows() {
    // Restoring query order first makes stable_sort leave ties in number order, and that order is
    // all kSortSequence needs.
    std::sort(order_.begin(), order_.end());
    if (sortKey_ == kSortSequence || order_.empty())
        return;
    // Each key is one above its column: kSortName 1 gives NameColumn 0, and kSortState 6 gives
    // StateColumn 5. The texts are read once per dataset row and then compared in GB2312 order.
    const int column = sortKey_ - 1;
    std::vector<QString> texts(size_t(students_.rowCount()));
    for (int row : order_)
        texts[size_t(row)] = text(row, column);
    auto before = [&](int a, int b) { return gb2312::compare(texts[size_t(a)], texts[size_t(b)]) < 0; };
    // The query gives the rows by number, so that order often stands already.
    if (!std::is_sorted(order_.begin(), order_.end(), before))
        std::stable_sort(order_.begin(), order_.end(), before);
}

movement::MovementStudent StudentListModel::student(int row) const {
    if (row < 0 || row >= int(order_.size()))
        return {};
    const int r = order_[size_t(row)];
    // Dataset column 0 is S.ID, the select's first column.
    return {int(students_.value(r, 0).toLongLong()), text(r, NameColumn), text(r, NumberColumn), text(r, StateColumn)};
}

int StudentListModel::studentId(int row) const {
    return student(row).id;
}

void StudentListModel::removeStudents(const QSet<int>& ids) {
    const bool all = std::all_of(order_.begin(), order_.end(),
                                 [&](int r) { return ids.contains(int(students_.value(r, 0).toLongLong())); });
    // Removing each row with beginRemoveRows would leave the view expecting no rows while rowCount
    // reports the placeholder's one, so a reset is used instead.
    if (all && !order_.empty()) {
        // The list that loses its last entry shows the placeholder, as a load of none does.
        beginResetModel();
        order_.clear();
        endResetModel();
        return;
    }
    // Rows are removed from the back, so each removal leaves the rows still to be checked at their
    // indexes.
    for (int row = int(order_.size()) - 1; row >= 0; --row)
        if (ids.contains(studentId(row))) {
            beginRemoveRows(QModelIndex(), row, row);
            order_.erase(order_.begin() + row);
            endRemoveRows();
        }
}

void StudentListModel::setStateText(const QSet<int>& ids, const QString& text) {
    for (int row = 0; row < int(order_.size()); ++row)
        if (ids.contains(studentId(row))) {
            students_.setValue(order_[size_t(row)], fields_[StateColumn], text);
            emit dataChanged(index(row, StateColumn), index(row, StateColumn));
        }
}

int StudentListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return isPlaceholder() ? 1 : int(order_.size());
}

int StudentListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant StudentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (isPlaceholder()) {
        if (index.column() != 0)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(kNoStudents);
        case Qt::DecorationRole:
            return images_.value(kPlaceholderImage);
        case ImageIndexRole:
            return kPlaceholderImage;
        case StudentIdRole:
            return 0;
        default:
            return QVariant();
        }
    }
    const int r = order_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text(r, index.column());
    case Qt::DecorationRole:
        // Image 2 is shown for a sex text of "女", and 0 otherwise; QList::value gives an empty
        // icon when images_ lacks the index.
        return index.column() == 0 ? images_.value(text(r, SexColumn) == "女" ? 2 : 0) : QVariant();
    case ImageIndexRole:
        return index.column() == 0 ? QVariant(text(r, SexColumn) == "女" ? 2 : 0) : QVariant();
    case StudentIdRole:
        return students_.value(r, 0);
    default:
        return QVariant();
    }
}

QVariant StudentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromUtf8(kTitles[section]);
    return QVariant();
}
