// The student list of the daily-management window: its query, sort keys and filter columns.
#pragma once

#include "common/filter/LFilter.h"
#include "movements/MovementModel.h"
#include "platform/DataSet.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <vector>

// The student list of the daily-management window: the students of a unit and of every unit below it, with the
// text of their state, kept in the order of a sort key.

// Sort keys, the tags of the sort menus.
enum StudentSortKey {
    kSortName = 1,
    kSortNumber = 2,
    kSortSex = 3,
    kSortNativePlace = 4,
    kSortPolitics = 5,
    kSortState = 6,
    kSortSequence = 7,
};

// The list's query: the students whose class lies below the unit bound as :AUnitCode and :AUnitCode_next (the
// unit's unitCodeRange), with the
// state's text as CodeValue, ordered by number. A filter condition is ANDed on in brackets.
QString studentListSql(const QString& filterSql = QString());

// The columns a filter may name: every column of the student table in the data dictionary's order but numbers and
// pictures, captioned by the dictionary, and the state "学生状态". Throws DbError.
QList<FilterField> studentFilterFields(const QSqlDatabase& data);

class StudentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, NumberColumn, SexColumn, NativePlaceColumn, PoliticsColumn, StateColumn, SequenceColumn };
    // Data role of column 0: the student's ID (0 on the placeholder); and its image index.
    static constexpr int StudentIdRole = Qt::UserRole + 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 2;
    // Images: 0 boy, 1 the placeholder's warning sign, 2 girl.
    static constexpr int kPlaceholderImage = 1;

    explicit StudentListModel(QObject* parent = nullptr);

    // Loads the students of the unit and everything below it; an error leaves the list as it was. Throws DbError.
    void load(const QSqlDatabase& data, const QString& unitCode, const FilterCondition& filter = {});
    // The students listed: those the last load returned, less those removed since.
    int studentCount() const { return int(order_.size()); }
    bool isPlaceholder() const { return order_.empty(); }

    int sortKey() const { return sortKey_; }
    void setSortKey(int key);

    // The entry of a row; id 0 on the placeholder.
    movement::MovementStudent student(int row) const;
    int studentId(int row) const;
    // Drops the entries of these students; the others keep their sequence numbers.
    void removeStudents(const QSet<int>& ids);
    // Shows a new state text in the entries of these students.
    void setStateText(const QSet<int>& ids, const QString& text);

    void setImages(const QList<QIcon>& images) { images_ = images; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int datasetRow, int column) const;
    void sortRows();

    DataSet students_;
    std::vector<int> order_;  // dataset rows in the order shown
    std::vector<int> fields_; // dataset column of each list column but the sequence
    int sortKey_ = kSortNumber;
    QList<QIcon> images_;
};

extern const char* const kNoStudents; // "没有学生"
