/*
 * Implements the shared grade-window helpers. Two loaders fill pick lists from CExam and CSubjects
 * through db::run. Both tick setters use nextCheck for their three modes. PadString measures
 * length in GB2312 bytes, and MakeUniqueCaption counts upward through the shared caption search
 * for either list kind.
 */
#include "markkeep/base/GradeRoutines.h"

#include "common/core/ClassTree.h"
#include "common/core/SharedRoutines.h"
#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <QComboBox>
#include <QListWidget>
#include <QSqlQuery>
#include <QTreeWidget>

namespace markkeep {

namespace {

Qt::CheckState nextCheck(Qt::CheckState current, int mode) {
    if (mode == 0)
        return Qt::Checked;
    if (mode == 1)
        return Qt::Unchecked;
    // In mode 2 only a Checked item turns Unchecked, so a partially checked item becomes Checked.
    return current == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}

// Tries base1, base2 and so on in turn. With base "Item" and captions Item1 and Item2 present, it
// returns Item3. The loop has no bound and ends only at the first free caption.
template <class List> QString uniqueCaption(const QString& base, const List* list) {
    for (int n = 1;; ++n) {
        const QString caption = base + QString::number(n);
        if (!ListViewHasCaption(caption, list))
            return caption;
    }
}

} // namespace

void LoadExamSubjects(const QSqlDatabase& connection, GridColumnList* grid, QTreeWidget* list, int examId,
                      int subjectKind, int manualOnly) {
    if (!list || !connection.isOpen())
        return;
    QString sql = "Select * From CSubjects Where ExamID=:ExamID";
    QVariantMap params{{"ExamID", examId}};
    if (subjectKind != -1) {
        sql += " and SubjectKind=:SubjectKind";
        params["SubjectKind"] = subjectKind;
    }
    // manualOnly is not bound as a parameter; only whether it differs from -1 matters.
    if (manualOnly != -1)
        sql += " And (InputKind <> 1)";
    QSqlQuery q = db::run(connection, sql, params);
    // Checking for a first row before clear() leaves the list and grid untouched when no subject
    // matches.
    if (!q.next())
        return;

    // Only the list is cleared: the grid keeps its earlier columns and gets the new ones appended
    // after them.
    list->clear();
    auto add = [&](const QString& caption, const QString& type, const QString& field) {
        auto* item = new QTreeWidgetItem(list, {caption, type});
        item->setData(0, kItemDataRole, field);
        if (grid)
            grid->append({field, caption});
    };
    add("学号", "文本", "StudentNo");
    add("姓名", "文本", "Name");
    add("考号", "文本", "ExamNumber");
    do {
        const QString name = q.value("SubjectName_c").toString();
        add(name, q.value("SubjectDataType").toString(), name);
    } while (q.next());
    // After clear(), the three fixed items plus at least one subject are added, so the count is at
    // least four and the first item always becomes current here.
    if (list->topLevelItemCount() > 1)
        list->setCurrentItem(list->topLevelItem(0));
}

void LoadExamList(const QSqlDatabase& connection, QComboBox* combo, QStringList* ids, QStringList* tableNames) {
    if (!combo || !connection.isOpen())
        return;
    QSqlQuery q = db::run(connection, "Select * From CExam");
    if (!q.next())
        return;
    combo->clear();
    if (ids)
        ids->clear();
    if (tableNames)
        tableNames->clear();
    do {
        combo->addItem(q.value("ExamName").toString());
        if (ids)
            ids->append(q.value("ID").toString());
        if (tableNames)
            tableNames->append(q.value("GradeTableName").toString());
    } while (q.next());
    combo->setCurrentIndex(0);
}

void SetListViewChecks(QTreeWidget* list, int mode) {
    if (!list || mode < 0 || mode > 2)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        item->setCheckState(0, nextCheck(item->checkState(0), mode));
    }
}

void SetListViewChecks(QListWidget* list, int mode) {
    if (!list || mode < 0 || mode > 2)
        return;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setCheckState(nextCheck(item->checkState(), mode));
    }
}

QString PadString(const QString& s, QChar ch, int width, int flag) {
    // For example, a text 6 GB2312 bytes long, padded to width 8 with '0' and flag 0, comes back
    // with "00" in front.
    const int missing = width - gb2312::byteLength(s);
    if (missing <= 0)
        return s;
    const QString pad(missing, ch);
    return flag == 0 ? pad + s : s + pad;
}

QString MakeUniqueCaption(const QString& base, const QTreeWidget* list) {
    return uniqueCaption(base, list);
}

QString MakeUniqueCaption(const QString& base, const QListWidget* list) {
    return uniqueCaption(base, list);
}

} // namespace markkeep
