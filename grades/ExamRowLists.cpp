/*
 * Keeps the two list openers in function-local statics, each paired with its title, and opens a
 * list only when its opener was handed over and rows are given.
 */
#include "grades/ExamRowLists.h"

#include "platform/DataSet.h"
#include "platform/Dialogs.h"

namespace grades {

namespace {

struct ListOpener {
    RowListOpener open;
    const char* title;
};

ListOpener& openerOf(RowList list) {
    static ListOpener pass{{}, "各科目均及格学生名单"};
    static ListOpener fail{{}, "未及格学生名单"};
    // Any value other than Pass selects the fail list's entry.
    return list == RowList::Pass ? pass : fail;
}

} // namespace

void SetRowListOpeners(RowListOpener passList, RowListOpener failList) {
    openerOf(RowList::Pass).open = std::move(passList);
    openerOf(RowList::Fail).open = std::move(failList);
}

bool HasRowList(RowList list) {
    return bool(openerOf(list).open);
}

void OpenRowList(QWidget* owner, RowList list, const DataSet* rows, const QString& unitCaption, int examId) {
    const ListOpener& opener = openerOf(list);
    if (!opener.open || !rows)
        return;
    if (rows->isEmpty()) {
        showInfo(owner, QStringLiteral("当前单位没有学生考试数据，请重新选择！"));
        return;
    }
    // The caption is the unit caption followed directly by the list title, with no separator.
    opener.open(owner, unitCaption + QString::fromUtf8(opener.title), *rows, examId);
}

} // namespace grades
