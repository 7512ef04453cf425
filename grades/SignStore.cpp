/*
 * Implements the sign-up register functions over ZSign and ZSignTable with db::run and db::scalar.
 * Every function that writes opens a db::Transaction, and its commit is always the last step.
 * CreateSign and SetSignExamNumbers fill the register's rows with single INSERT…SELECT or UPDATE
 * statements rather than a loop over students.
 */
#include "grades/SignStore.h"

#include "common/core/LongWork.h"
#include "grades/ExamStore.h"
#include "markkeep/base/GradeTables.h"
#include "platform/DataSet.h"
#include "platform/Database.h"

namespace grades {

bool IsSignDateField(const DataSet& rows, const QString& field) {
    const int c = rows.columnIndex(field);
    // BornDate counts as a date field by name, even when rows has no such column and c is -1.
    return field.compare("BornDate", Qt::CaseInsensitive) == 0 ||
           (c >= 0 && rows.column(c).type == DataSet::Type::Date);
}

bool SignNameExists(const QSqlDatabase& data, const QString& name) {
    // COLLATE BINARY compares the names exactly, so a name that differs only in case is another
    // register.
    return db::scalar(data, "SELECT 1 FROM ZSign WHERE SignName = :Name COLLATE BINARY", {{"Name", name}}).isValid();
}

int CreateSign(const QSqlDatabase& data, const NewSignSetup& setup, Progress* progress) {
    if (progress) {
        progress->setMaximum(0);
        progress->setValue(0);
    }
    db::Transaction transaction(data);
    // The new ZSign row's rowid is the register's ID and is bound into every later statement.
    const int id =
        db::run(data, "INSERT INTO ZSign (SignName) VALUES (:Name)", {{"Name", setup.name}}).lastInsertId().toInt();
    if (progress)
        progress->setValue(1);

    QVariantMap params{{"ID", id}};
    // ChosenStudentsCondition adds its own bound values to params and returns a WHERE text. An
    // empty text means nothing was chosen, so the register is left without students.
    const QString chosen = ChosenStudentsCondition(setup.states, setup.unitCodes, params);
    if (!chosen.isEmpty()) {
        // The rows carry the register's ID from the start: no row ever waits under a placeholder ID that a
        // failure, or another program making a register meanwhile, could leave to the next register.
        db::run(data,
                "INSERT INTO ZSignTable (SignID, ClassID, Name, StudentNo, Sex, BornDate, MsgPlace, StudentType) "
                "SELECT :ID, ClassID, Name, StudentNo, Sex, BornDate, HomeAddress, '转复' FROM XStudents WHERE " +
                    chosen + " ORDER BY ID",
                params);
        // The second statement gets its own map, because the unit condition binds its own
        // placeholders.
        QVariantMap unitParams{{"ID", id}};
        const QString units = UnitClassesCondition(setup.unitCodes, unitParams);
        db::run(data,
                "UPDATE ZSignTable SET StudentType = '直升' WHERE SignID = :ID AND StudentNo IN "
                "(SELECT StudentNo FROM XStudents WHERE StudentKind = 0 AND " +
                    units + ")",
                unitParams);
    }
    transaction.commit();
    return id;
}

void DeleteSign(const QSqlDatabase& data, int signId) {
    db::Transaction transaction(data);
    // The student rows go before their register row.
    db::run(data, "DELETE FROM ZSignTable WHERE SignID = :ID", {{"ID", signId}});
    db::run(data, "DELETE FROM ZSign WHERE ID = :ID", {{"ID", signId}});
    transaction.commit();
}

namespace {

SignInfo signOf(const QSqlQuery& q) {
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace

SignInfo FindSign(const QSqlDatabase& data, int signId) {
    QSqlQuery q = db::run(data, "SELECT ID, SignName, ExamName FROM ZSign WHERE ID = :ID", {{"ID", signId}});
    // Without a row the default SignInfo, with ID -2, is returned.
    return q.next() ? signOf(q) : SignInfo();
}

QList<SignInfo> ListSigns(const QSqlDatabase& data) {
    QList<SignInfo> signs;
    QSqlQuery q = db::run(data, "SELECT ID, SignName, ExamName FROM ZSign ORDER BY ID");
    while (q.next())
        signs << signOf(q);
    return signs;
}

void SetSignExamNumbers(const QSqlDatabase& data, int signId, int examId, const QString& gradeTable,
                        const QString& examName) {
    db::Transaction transaction(data);
    if (examId < 0) {
        db::run(data, "UPDATE ZSignTable SET ExamNumber = NULL WHERE SignID = :ID", {{"ID", signId}});
    } else {
        const QString table = markkeep::QuotedGradeTable(examId, gradeTable);
        // The first score row of each student number, keyed by the number, then one statement over the register.
        db::run(data, "DROP TABLE IF EXISTS temp.SignExamNumbers");
        // Because StudentNo is the primary key, INSERT OR IGNORE in rowid order keeps only the
        // first row of each number. If S1 has rows numbered "" and then "205", the temporary table
        // holds "" for S1, and the update below leaves S1's old number in place.
        db::run(data, "CREATE TEMP TABLE SignExamNumbers (StudentNo TEXT PRIMARY KEY, ExamNumber TEXT)");
        db::run(data, "INSERT OR IGNORE INTO temp.SignExamNumbers (StudentNo, ExamNumber) SELECT StudentNo, ExamNumber "
                      "FROM " +
                          table + " WHERE StudentNo IS NOT NULL ORDER BY rowid");
        // Only this register's rows change. A student who has no match, or whose match is null or
        // empty, keeps his number.
        db::run(data,
                "UPDATE ZSignTable SET ExamNumber = g.ExamNumber FROM temp.SignExamNumbers AS g "
                "WHERE ZSignTable.SignID = :ID AND g.StudentNo = ZSignTable.StudentNo AND "
                "COALESCE(g.ExamNumber, '') <> ''",
                {{"ID", signId}});
        db::run(data, "DROP TABLE temp.SignExamNumbers");
    }
    // ExamName is set in both branches, including when the numbers are cleared.
    db::run(data, "UPDATE ZSign SET ExamName = :Name WHERE ID = :ID", {{"Name", examName}, {"ID", signId}});
    transaction.commit();
}

} // namespace grades
