// The exam centre on a large district: opening an examination at the top node (working copy made and every row in
// the grid) against the bare statements of the same work, and computing the computed subjects and saving against
// the bare update and copy-and-swap statements.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/UnitCodeRange.h"
#include "grades/ExamStore.h"
#include "grades/LExamMang.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The raw subjects. They become column names of the grade table, and their sum is the total's
// formula.
const char* const kSubjects[] = {"语文", "数学", "英语", "物理", "化学"};

// Rows under ExamID -1, with SubjectName set to "Subject<index>" and the given name in
// SubjectName_c.
void insertSubject(const QSqlDatabase& data, int index, const QString& name, int inputKind, const QString& formula) {
    db::run(data,
            "INSERT INTO CSubjects (ExamID, SubjectIndex, SubjectName, SubjectName_c, SubjectKind, InputKind, "
            "CalculateExpr_c, CalculateWhere_c) VALUES (-1, :I, :N, :C, 0, :K, :F, '')",
            {{"I", index}, {"N", QString("Subject%1").arg(index)}, {"C", name}, {"K", inputKind}, {"F", formula}});
}

} // namespace

int main(int argc, char** argv) {
    MarkkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();
    // Clears the ExamID -1 subjects of an earlier run, so they are not added twice.
    db::run(data, "DELETE FROM CSubjects WHERE ExamID = -1");
    int index = 0;
    QStringList sum;
    for (const char* s : kSubjects) {
        insertSubject(data, index++, QString::fromUtf8(s), 0, QString());
        sum << QString::fromUtf8(s);
    }
    // The total's formula is the five names joined by '+', and the average divides it by 5, the
    // count of kSubjects.
    insertSubject(data, index++, QString::fromUtf8("总分"), 1, sum.join('+'));
    insertSubject(data, index++, QString::fromUtf8("平均分"), 1, QString::fromUtf8("总分/5"));

    grades::NewExamSetup setup;
    setup.name = "bench";
    QSqlQuery states = db::run(data, "SELECT DISTINCT State FROM XStudents");
    while (states.next())
        setup.states << states.value(0).toInt();
    const QString top = db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind = -2").toString();
    setup.unitCodes = {top};
    const int id = grades::CreateExam(data, setup);
    const QString table = markkeep::GradeTableNameOf(id);
    QStringList scores;
    for (const char* s : kSubjects)
        scores << QString("\"%1\" = abs(random() %% 101)").arg(QString::fromUtf8(s)).replace("%%", "%");
    db::run(data, "UPDATE " + table + " SET " + scores.join(", "));
    const int rows = db::scalar(data, "SELECT COUNT(*) FROM " + table).toInt();
    std::printf("examination of %d students\n", rows);

    grades::TLExamMangF centre;
    centre.resize(1200, 800);
    const QVariantMap unit = unitCodeRange(top).values;
    const QString working = grades::WorkingTableName(table);
    // Restricts the bare statements to the rows of the top node's classes, with unit holding the
    // condition's parameters.
    const QString unitRows = " WHERE ClassID IN (SELECT ID FROM XClassStru WHERE " + unitCodeRange(top).condition + ")";

    // Opening at the top node: the working copy and every row of the district in the grid. The first screen's time
    // is from the choice of the top node to the first rows in the grid, before all of them are in.
    double firstScreenMs = 0;
    bench::addTimed(
        "open",
        [&] {
            centre.OpenExam(id);
            QTreeWidget* tree = centre.CurrentTree;
            QElapsedTimer clock;
            const QMetaObject::Connection firstRows =
                QObject::connect(centre.CurrentQuery, &DataSet::reset, [&, set = centre.CurrentQuery] {
                    const double ms = double(clock.nsecsElapsed()) / 1e6;
                    if (set->rowCount() > 0 && set->rowCount() < rows && (firstScreenMs == 0 || ms < firstScreenMs))
                        firstScreenMs = ms;
                });
            clock.start();
            tree->setCurrentItem(tree->topLevelItem(0));
            // Disconnects before clock goes out of scope, since the slot reads it by reference.
            QObject::disconnect(firstRows);
            // Requires every row to be in the grid when the selection returns.
            bench::check(rows > 0 && centre.CurrentQuery->rowCount() == rows, "exam_open_top",
                         QString("%1 rows in the grid of %2").arg(centre.CurrentQuery->rowCount()).arg(rows));
            // Closes the exam so the next iteration opens it afresh.
            centre.CloseExamClick();
        },
        5);
    bench::addTimed(
        "open_bare",
        [&] {
            db::run(data, "CREATE TABLE bare AS SELECT * FROM " + table);
            benchmark::DoNotOptimize(bareStep(data, "SELECT * FROM bare" + unitRows, unit));
            db::run(data, "DROP TABLE bare");
        },
        5);

    // Computing the computed subjects for the whole district and saving (the first iteration opens the
    // examination too; the fastest one is kept).
    bench::addTimed(
        "compute_save",
        [&] {
            // Nothing in this loop closes the exam, so only the first iteration opens it.
            if (centre.OpenExamIDs().isEmpty()) {
                centre.OpenExam(id);
                centre.CurrentTree->setCurrentItem(centre.CurrentTree->topLevelItem(0));
            }
            // Queues a Yes for a message box the compute run may show.
            dialog_script::pushAnswer(QMessageBox::Yes);
            centre.ComputeClick();
            centre.SaveClick();
        },
        5);
    bench::addTimed(
        "compute_save_bare",
        [&] {
            db::run(data, "UPDATE " + working + " SET \"总分\" = ROUND(" + sum.join('+') + ", 1)" + unitRows, unit);
            db::run(data, "UPDATE " + working + " SET \"平均分\" = ROUND(\"总分\" / 5.0, 1)" + unitRows, unit);
            // Zeros become NULL over every row, not only the top node's.
            db::run(data, "UPDATE " + working + " SET \"总分\" = NULL WHERE \"总分\" = 0", {});
            db::run(data, "UPDATE " + working + " SET \"平均分\" = NULL WHERE \"平均分\" = 0", {});
            // The swap runs in one transaction: copy the working table, drop the grade table,
            // rename the copy in its place and rebuild its four indexes, named table_column.
            db::Transaction t(data);
            db::run(data, "CREATE TABLE bare AS SELECT * FROM " + working);
            db::run(data, "DROP TABLE " + table);
            db::run(data, "ALTER TABLE bare RENAME TO " + table);
            for (const char* c : {"StudentID", "ClassID", "StudentNo", "State"})
                db::run(data, QString("CREATE INDEX %1_%2 ON %1 (%2)").arg(table, c));
            t.commit();
        },
        5);
    bench::run(&argc, argv);
    // Closes the exam left open by compute_save.
    centre.CloseExamClick();
    bench::printTimed("exam_open_top", "open", "open_bare");
    // Printed only if some reset caught a partly loaded grid.
    if (firstScreenMs > 0)
        bench::printLine("exam_open_top_first_screen", firstScreenMs, "ms", bench::fastestMs("open_bare"));
    bench::printTimed("exam_compute_save", "compute_save", "compute_save_bare");
    return bench::status();
}
