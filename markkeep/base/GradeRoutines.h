// Plain routines the grade windows share: examination and subject lists, ticks, padded numbers, captions.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QTreeWidget;

// Plain routines the grade windows share: pick lists of examinations and subjects, ticks of list items, padded
// numbers and unique captions. The class tree, the caption search, the column fit and the compaction are the
// shared ones (LoadClassTree, ListViewHasCaption, AutoFitGridColumns, CompactDatabase).
namespace markkeep {

// Rows the column fit of the grade windows measures.
constexpr int kAutoFitRows = 1001;

// A grid column: the field it shows and its title.
struct GridColumn {
    QString field;
    QString title;
    bool operator==(const GridColumn&) const = default;
};
using GridColumnList = QList<GridColumn>;

// Fills a field list (a report-style list: caption, then the type as sub-item, the field name as the item's data)
// with 学号, 姓名, 考号 and the subjects of the examination, and appends one grid column per item to grid (when
// given). subjectKind -1 takes every kind; manualOnly other than -1 leaves out the computed subjects. An
// examination without such subjects leaves the list and the grid as they were. Does nothing without a list or an
// open connection. Throws DbError.
void LoadExamSubjects(const QSqlDatabase& connection, GridColumnList* grid, QTreeWidget* list, int examId,
                      int subjectKind, int manualOnly);

// Fills a combo box with the names of the examinations, and ids and tableNames with their IDs and score tables,
// so that one index addresses all three; selects the first. No examination leaves all three as they were. Does
// nothing without a combo box or an open connection. Throws DbError.
void LoadExamList(const QSqlDatabase& connection, QComboBox* combo, QStringList* ids, QStringList* tableNames);

// Mode 0 ticks every item, 1 unticks every item, 2 turns every tick round; other modes do nothing.
void SetListViewChecks(QTreeWidget* list, int mode);
void SetListViewChecks(QListWidget* list, int mode);

// s lengthened to width GB2312 bytes with copies of ch, in front (flag 0) or behind (any other flag); a text of
// width bytes or more comes back unchanged.
QString PadString(const QString& s, QChar ch, int width, int flag);

// base followed by the first of 1, 2, 3, ... that gives a caption no item of the list has.
QString MakeUniqueCaption(const QString& base, const QTreeWidget* list);
QString MakeUniqueCaption(const QString& base, const QListWidget* list);

} // namespace markkeep
