#include "rollkeep/base/DataClear.h"

#include <QSqlQuery>

namespace {

struct Examination {
    QVariant id;
    QString scoreTable;
};

// The database's own name of an examination's score table, or empty when the database holds nothing of that
// name (the table is gone already: nothing to drop). Throws when the name belongs to a table or view that is no
// score table, so a stray name can never drop something else.
QString scoreTableOf(const QStringList& tables, const QStringList& tablesAndViews, const QString& name) {
    for (const QString& table : tables)
        if (table.compare(name, Qt::CaseInsensitive) == 0 && table.startsWith("CG", Qt::CaseInsensitive))
            return table;
    if (tablesAndViews.contains(name, Qt::CaseInsensitive))
        throw DbError(QString("no such score table: %1").arg(name));
    return QString();
}

void run(DbQuery& command, const QString& sql) {
    command.setSql(sql);
    command.execSql();
}

} // namespace

void ClearDataTables(DbQuery& exams, DbQuery& command, bool keepStructure) {
    const QSqlDatabase data = command.database();
    db::Transaction transaction(data);

    // The examinations are read whole first: SQLite drops no table while a statement still reads.
    QList<Examination> examinations;
    exams.open();
    while (exams.query().next())
        examinations.append({exams.query().value("ID"), exams.query().value("GradeTableName").toString()});
    exams.close();
    QStringList tables = db::tableNames(data, false);
    const QStringList tablesAndViews = db::tableNames(data, true);
    for (const Examination& exam : examinations) {
        const QString table = scoreTableOf(tables, tablesAndViews, exam.scoreTable);
        if (!table.isEmpty()) {
            run(command, "Drop Table " + db::quoteName(table));
            tables.removeOne(table);
        }
        command.setParam("ExamID", exam.id);
        run(command, "Delete From CExam Where ID=:ExamID");
    }

    for (const QString& table : db::tableNames(data, false)) {
        if (table.startsWith('V') || table.startsWith("B9"))
            continue;
        const QString upper = table.toUpper();
        if (upper == "XDATADICT" || upper == "XCODEDATA" || upper == "XSTATESET")
            continue;
        if ((upper == "XSTUDENTNOROLE" || upper == "XCLASSSTRU") && keepStructure)
            continue;
        if (upper == "CSUBJECTS")
            run(command, "Delete From CSubjects where ExamID<>-1");
        else if (upper == "ZSIGN")
            run(command, "Delete From ZSIGN");
        else if (upper == "ZSIGNTABLE")
            run(command, "Delete From ZSIGNTABLE");
        else if (upper == "XCLASSSTRU")
            run(command, "Delete From XClassStru where CodeKind>-2");
        else
            run(command, "Delete From " + db::quoteName(table));
    }
    transaction.commit();
}
