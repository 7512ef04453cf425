#include "grades/ExamNumbering.h"

#include "common/core/LongWork.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/GradeTables.h"
#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <QMutex>
#include <QSqlQuery>
#include <algorithm>
#include <random>
#include <sqlite3.h>

namespace grades {

namespace {

// The target rows of the units: the target's own condition and the classes below any of the units. A row whose
// class lies below several listed units is still one row.
QString rowCondition(const NumberingTarget& target, const QStringList& unitCodes, const QString& alias,
                     QVariantMap& values) {
    QStringList units;
    for (int i = 0; i < unitCodes.size(); ++i) {
        const QString name = QString("Unit%1").arg(i);
        units << "UnitCode LIKE :" + name + db::kLikeEscape;
        values.insert(name, db::likeEscaped(unitCodes[i]) + '%');
    }
    QString sql = alias + "ClassID IN (SELECT ID FROM XClassStru WHERE " +
                  (units.isEmpty() ? QStringLiteral("0") : units.join(" OR ")) + ')';
    if (!target.scopeColumn.isEmpty()) {
        sql += " AND " + alias + db::quoteName(target.scopeColumn) + " = :Scope";
        values.insert("Scope", target.scopeValue);
    }
    return sql;
}

QList<qint64> readIds(const QSqlDatabase& data, const QString& sql, const QVariantMap& values) {
    QSqlQuery run = db::run(data, sql, values);
    QList<qint64> ids;
    while (run.next())
        ids << run.value(0).toLongLong();
    return ids;
}

// The IDs in class order, each class's rows in ID order, taken in turns: the first row of every class, then the
// second of every class that has one, and so on.
QList<qint64> inTurns(const QSqlDatabase& data, const QString& sql, const QVariantMap& values) {
    QList<QList<qint64>> classes;
    QSqlQuery q = db::run(data, sql, values);
    qint64 lastClass = 0;
    while (q.next()) {
        const qint64 classId = q.value(1).toLongLong();
        if (classes.isEmpty() || classId != lastClass)
            classes.append(QList<qint64>());
        lastClass = classId;
        classes.last() << q.value(0).toLongLong();
    }
    QList<qint64> ids;
    for (qsizetype pass = 0;; ++pass) {
        bool any = false;
        for (const QList<qint64>& rows : classes)
            if (pass < rows.size()) {
                ids << rows[pass];
                any = true;
            }
        if (!any)
            return ids;
    }
}

// The other examination's score table and subject column, both checked against the database, quoted.
std::pair<QString, QString> scoreSource(const QSqlDatabase& data, const NumberingSetup& setup) {
    const QVariant table =
        db::scalar(data, "SELECT GradeTableName FROM CExam WHERE ID = :ID", {{"ID", setup.scoreExamId}});
    if (!table.isValid())
        throw DbError(QStringLiteral("no examination %1").arg(setup.scoreExamId));
    const QString name = table.toString().trimmed();
    const QString quoted = markkeep::QuotedGradeTable(setup.scoreExamId, name);
    if (!db::columnNames(data, name).contains(setup.scoreSubject, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("no column %1 in %2").arg(setup.scoreSubject, name));
    return {quoted, db::quoteName(setup.scoreSubject)};
}

// One prepared statement on the connection's own handle, for writing many rows fast.
class Statement {
public:
    Statement(sqlite3* handle, const QString& sql) : handle_(handle) {
        const QByteArray text = sql.toUtf8();
        if (!handle || sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK)
            throw DbError(handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                 : QStringLiteral("no database connection"));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void run(const QByteArray& text, qint64 id) {
        sqlite3_bind_text(st_, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st_, 2, id);
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle_)));
    }

private:
    sqlite3* handle_;
    sqlite3_stmt* st_ = nullptr;
};

std::mt19937& generator() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}

QMutex& generatorLock() {
    static QMutex m;
    return m;
}

} // namespace

NumberingTarget WorkingTableTarget(const QString& workingTable) {
    return {workingTable, QString(), {}, QStringLiteral("StudentID")};
}

NumberingTarget SignRegisterTarget(int signId) {
    return {QStringLiteral("ZSignTable"), QStringLiteral("SignID"), signId, QStringLiteral("StudentNo")};
}

QString ExamNumberOf(const QString& fixedPart, int variableLength, int n) {
    return fixedPart + markkeep::PadString(QString::number(n), '0', variableLength, 0);
}

int LongestExamNumber(const QString& fixedPart, int variableLength, int count) {
    if (count <= 0)
        return 0;
    return gb2312::byteLength(fixedPart) + std::max<int>(variableLength, QString::number(count).size());
}

int CountNumberedRows(const QSqlDatabase& data, const NumberingTarget& target, const QStringList& unitCodes) {
    QVariantMap values;
    const QString where = rowCondition(target, unitCodes, QString(), values);
    return db::scalar(data, "SELECT COUNT(*) FROM " + db::quoteName(target.table) + " WHERE " + where, values).toInt();
}

QList<qint64> NumberingSequence(const QSqlDatabase& data, const NumberingTarget& target, const NumberingSetup& setup) {
    QVariantMap values;
    const QString table = db::quoteName(target.table);
    switch (setup.order) {
    case NumberOrder::StudentNoAscending:
    case NumberOrder::StudentNoDescending: {
        const QString where = rowCondition(target, setup.unitCodes, QString(), values);
        const char* direction = setup.order == NumberOrder::StudentNoAscending ? " ASC" : " DESC";
        return readIds(data, "SELECT ID FROM " + table + " WHERE " + where + " ORDER BY StudentNo" + direction + ", ID",
                       values);
    }
    case NumberOrder::ScoreAscending:
    case NumberOrder::ScoreDescending: {
        const auto [scores, subject] = scoreSource(data, setup);
        const QString where = rowCondition(target, setup.unitCodes, "CG1.", values);
        const QString key = db::quoteName(target.studentKey);
        const char* direction = setup.order == NumberOrder::ScoreAscending ? " ASC" : " DESC";
        // One score per row even where the other table holds a student twice.
        return readIds(data,
                       "SELECT CG1.ID, (SELECT CG2." + subject + " FROM " + scores + " CG2 WHERE CG2." + key +
                           " = CG1." + key + " LIMIT 1) AS Score FROM " + table + " CG1 WHERE " + where +
                           " ORDER BY Score" + direction + ", CG1.ID",
                       values);
    }
    case NumberOrder::Random: {
        const QString where = rowCondition(target, setup.unitCodes, QString(), values);
        QList<qint64> ids = readIds(data, "SELECT ID FROM " + table + " WHERE " + where + " ORDER BY ID", values);
        std::mt19937 shuffle(setup.seed);
        std::shuffle(ids.begin(), ids.end(), shuffle);
        return ids;
    }
    case NumberOrder::ClassesInTurn: {
        const QString where = rowCondition(target, setup.unitCodes, QString(), values);
        return inTurns(data, "SELECT ID, ClassID FROM " + table + " WHERE " + where + " ORDER BY ClassID, ID", values);
    }
    }
    return {};
}

NumberingResult GenerateExamNumbers(const QSqlDatabase& data, const NumberingTarget& target,
                                    const NumberingSetup& setup, Progress* progress) {
    db::Transaction transaction(data);
    const QList<qint64> ids = NumberingSequence(data, target, setup);
    NumberingResult result;
    if (LongestExamNumber(setup.fixedPart, setup.variableLength, int(ids.size())) > kExamNumberBytes) {
        result.tooLong = true;
        return result;
    }
    if (progress) {
        progress->setMaximum(int(ids.size()));
        progress->setValue(0);
    }
    Statement update(db::handle(data), "UPDATE " + db::quoteName(target.table) + " SET ExamNumber = ?1 WHERE ID = ?2");
    for (int n = 1; n <= ids.size(); ++n) {
        update.run(ExamNumberOf(setup.fixedPart, setup.variableLength, n).toUtf8(), ids[n - 1]);
        if (progress)
            progress->setValue(n);
    }
    transaction.commit();
    result.rows = int(ids.size());
    return result;
}

quint32 NextNumberingSeed() {
    const QMutexLocker lock(&generatorLock());
    return generator()();
}

void SeedNumbering(quint32 seed) {
    const QMutexLocker lock(&generatorLock());
    generator().seed(seed);
}

} // namespace grades
