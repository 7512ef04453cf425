#include "markkeep/base/GradeTables.h"

#include <QSqlQuery>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sqlite3.h>

namespace markkeep {

namespace {

constexpr int kMaxDecimals = 8; // a score column holds 8 digits
const char kGradeTablePrefix[] = "CGradeScore";
const char kIndexedColumns[][10] = {"StudentID", "ClassID", "StudentNo", "State"};
// What a subject name may not contain: it is a column name and an operand of the formulas.
const QString kBadNameCharacters = QStringLiteral("'\"`[](){}<>+-*/\\^%&|!=~,;:.?@#$");

void exec(DbQuery& command, const QString& sql) {
    command.setSql(sql);
    command.execSql();
}

// A score as an assessed subject shows it: at most 15 significant digits, no trailing zeros ("80", "85.5").
QString scoreText(double score) {
    return QString::number(score, 'g', 15);
}

// QmGradeValue(value, kind, decimals): a value as a score column of that kind holds it (RegisterGradeValue).
void gradeValueFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool scored = sqlite3_value_int(argv[1]) == 0;
    if (scored) {
        QVariant value;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            value = sqlite3_value_double(argv[0]);
        else if (type == SQLITE_TEXT)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        QVariant stored;
        if (!value.isValid() || !StoredScore(value, sqlite3_value_int(argv[2]), &stored) || stored.isNull())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_double(ctx, stored.toDouble());
        return;
    }
    if (type == SQLITE_FLOAT) {
        const QByteArray text = scoreText(sqlite3_value_double(argv[0])).toUtf8();
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]),
                        SQLITE_TRANSIENT);
}

// A stored column's declared type reduced to the affinity it gives, so a copy keeps how values are stored
// without taking over any text of the old schema.
QString affinityOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains("INT"))
        return QStringLiteral("INTEGER");
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains("BLOB"))
        return QString();
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

struct StoredColumn {
    QString name;
    QString affinity;
};

// The columns of a table in their order; throws when the table does not exist.
QList<StoredColumn> storedColumns(const QSqlDatabase& database, const QString& table) {
    QList<StoredColumn> columns;
    QSqlQuery q = db::run(database, "SELECT name, type FROM pragma_table_info(:table)", {{"table", table}});
    while (q.next())
        columns.append({q.value(0).toString(), affinityOf(q.value(1).toString())});
    if (columns.isEmpty())
        throw DbError(QStringLiteral("no such table: ") + table);
    return columns;
}

// A table with the columns of another: the score rows' ID the key, every other column with its affinity.
QString createLikeStatement(const QString& table, const QList<StoredColumn>& columns) {
    QStringList defs;
    for (const StoredColumn& c : columns) {
        if (c.name.compare("ID", Qt::CaseInsensitive) == 0)
            defs << db::quoteName(c.name) + " INTEGER PRIMARY KEY";
        else
            defs << (db::quoteName(c.name) + ' ' + c.affinity).trimmed();
    }
    return "CREATE TABLE " + db::quoteName(table) + " (" + defs.join(", ") + ')';
}

QString quotedList(const QList<StoredColumn>& columns) {
    QStringList names;
    for (const StoredColumn& c : columns)
        names << db::quoteName(c.name);
    return names.join(", ");
}

// The copy-and-swap: the new table is made under the name table + "ReStru" by create, filled by fill (both given
// that name), and takes the place of table; then the indexes, whose names follow the table's. All in one
// transaction, so the score table is never missing or half-filled.
void swapIn(DbQuery& command, const QString& table, const std::function<QString(const QString&)>& create,
            const std::function<QString(const QString&)>& fill) {
    const QSqlDatabase data = command.database();
    const QString staging = table + "ReStru";
    db::Transaction transaction(data);
    // A table of that name would be the rebuild copy of an earlier program version, holding scores: never
    // replace it.
    if (db::tableExists(data, staging))
        throw DbError(QStringLiteral("table exists: ") + staging);
    exec(command, create(staging));
    exec(command, fill(staging));
    if (db::tableExists(data, table))
        exec(command, "DROP TABLE " + db::quoteName(table));
    // The rename touches only this table: views elsewhere in the database play no part in it.
    exec(command, QStringLiteral("PRAGMA legacy_alter_table=ON"));
    try {
        exec(command, "ALTER TABLE " + db::quoteName(staging) + " RENAME TO " + db::quoteName(table));
    } catch (const DbError&) {
        exec(command, QStringLiteral("PRAGMA legacy_alter_table=OFF"));
        throw;
    }
    exec(command, QStringLiteral("PRAGMA legacy_alter_table=OFF"));
    for (const QString& statement : GradeTableIndexStatements(table))
        exec(command, statement);
    transaction.commit();
}

} // namespace

QString GradeTableNameOf(int examId) {
    return kGradeTablePrefix + QString::number(examId);
}

bool IsGradeTableNameOf(int examId, const QString& name) {
    return name.compare(GradeTableNameOf(examId), Qt::CaseInsensitive) == 0;
}

QString QuotedGradeTable(int examId, const QString& name) {
    if (!IsGradeTableNameOf(examId, name))
        throw DbError(QString("examination %1 names a score table not its own: %2").arg(examId).arg(name));
    return db::quoteName(name);
}

QStringList FixedGradeColumns(bool withAddress) {
    QStringList columns = {"ID", "StudentID", "ClassID", "Name", "StudentNo"};
    if (withAddress)
        columns << "HomeAddress";
    columns << "ExamNumber"
            << "State";
    return columns;
}

double RoundScore(double score, int decimals) {
    if (!std::isfinite(score))
        return score;
    const double scale = std::pow(10.0, std::clamp(decimals, 0, kMaxDecimals));
    // The scaled score read back at 15 significant digits, the precision a score is written with: 2.675 * 100
    // is 267.49999999999997 in binary, and 267.5 as written, which rounds to 268.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, score * scale, std::chars_format::general, 15);
    double scaled = score * scale;
    std::from_chars(digits, written.ptr, scaled);
    return std::round(scaled) / scale;
}

bool StoredScore(const QVariant& value, int decimals, QVariant* stored) {
    if (value.isNull() || !value.isValid()) {
        *stored = QVariant();
        return true;
    }
    double score = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        score = value.toDouble();
        break;
    default: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            *stored = QVariant();
            return true;
        }
        bool ok = false;
        score = text.toDouble(&ok); // the C locale's form, without group separators
        if (!ok)
            return false;
    }
    }
    if (!std::isfinite(score))
        return false;
    *stored = RoundScore(score, decimals);
    return true;
}

void RegisterGradeValue(const QSqlDatabase& database) {
    sqlite3* h = db::handle(database);
    if (!h || sqlite3_create_function_v2(h, "QmGradeValue", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         gradeValueFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("the grade value function cannot be registered"));
}

SubjectNameFault CheckSubjectName(const QString& name, const QStringList& otherSubjects) {
    if (name.trimmed().isEmpty())
        return SubjectNameFault::Blank;
    for (const QChar c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control || kBadNameCharacters.contains(c))
            return SubjectNameFault::BadCharacter;
    if (FixedGradeColumns(true).contains(name, Qt::CaseInsensitive))
        return SubjectNameFault::FixedColumn;
    if (otherSubjects.contains(name, Qt::CaseInsensitive))
        return SubjectNameFault::Duplicate;
    return SubjectNameFault::None;
}

QString GradeTableCreateStatement(const QString& table, const QList<TSubjectInfo>& subjects, bool withAddress) {
    QString sql = "CREATE TABLE " + db::quoteName(table) +
                  " (ID INTEGER PRIMARY KEY, StudentID INTEGER, ClassID INTEGER, Name TEXT, StudentNo TEXT, ";
    if (withAddress)
        sql += "HomeAddress TEXT, ";
    sql += "ExamNumber TEXT, State INTEGER";
    for (const TSubjectInfo& s : subjects)
        sql += ", " + db::quoteName(s.SubjectName_c) + (s.SubjectKind == 0 ? " REAL" : " TEXT NULL");
    return sql + ')';
}

QStringList GradeTableIndexStatements(const QString& table) {
    QStringList statements;
    for (const char* column : kIndexedColumns)
        statements << "CREATE INDEX " + db::quoteName(table + '_' + column) + " ON " + db::quoteName(table) + " (" +
                          column + ')';
    return statements;
}

void CreateGradeTable(DbQuery& command, const QString& table, const QList<TSubjectInfo>& subjects, bool withAddress) {
    db::Transaction transaction(command.database());
    exec(command, GradeTableCreateStatement(table, subjects, withAddress));
    for (const QString& statement : GradeTableIndexStatements(table))
        exec(command, statement);
    transaction.commit();
}

void CopyGradeTable(DbQuery& command, const QString& from, const QString& to) {
    db::Transaction transaction(command.database());
    const QList<StoredColumn> columns = storedColumns(command.database(), from);
    exec(command, createLikeStatement(to, columns));
    const QString names = quotedList(columns);
    exec(command,
         "INSERT INTO " + db::quoteName(to) + " (" + names + ") SELECT " + names + " FROM " + db::quoteName(from));
    transaction.commit();
}

void SaveGradeTable(DbQuery& command, const QString& table) {
    SaveGradeTable(command, table, table + "Temp");
}

void SaveGradeTable(DbQuery& command, const QString& table, const QString& working) {
    const QList<StoredColumn> columns = storedColumns(command.database(), working);
    const QString names = quotedList(columns);
    swapIn(
        command, table, [&](const QString& staging) { return createLikeStatement(staging, columns); },
        [&](const QString& staging) {
            return "INSERT INTO " + db::quoteName(staging) + " (" + names + ") SELECT " + names + " FROM " +
                   db::quoteName(working);
        });
}

void RestructureGradeTable(DbQuery& command, const QString& table, const QList<TSubjectInfo>& subjects,
                           const QList<TSubjectInfo>& held) {
    const QSqlDatabase data = command.database();
    const bool existed = db::tableExists(data, table);
    const QList<StoredColumn> old = existed ? storedColumns(data, table) : QList<StoredColumn>();
    QStringList oldColumns;
    for (const StoredColumn& c : old)
        oldColumns << c.name;
    const bool withAddress = oldColumns.contains("HomeAddress", Qt::CaseInsensitive);

    // The columns of the new table in their order.
    QStringList columns = FixedGradeColumns(withAddress);
    for (const TSubjectInfo& s : subjects)
        columns << s.SubjectName_c;

    // A subject keeps its stored values as they are while its column keeps its kind and, for a score, its decimals;
    // the values of one whose kind or decimals changed become what its new column holds.
    const auto unchanged = [&](const TSubjectInfo& s) {
        const auto was = std::find_if(old.cbegin(), old.cend(), [&](const StoredColumn& c) {
            return c.name.compare(s.SubjectName_c, Qt::CaseInsensitive) == 0;
        });
        const auto before = std::find_if(held.cbegin(), held.cend(), [&](const TSubjectInfo& h) {
            return h.SubjectName_c.compare(s.SubjectName_c, Qt::CaseInsensitive) == 0;
        });
        return was != old.cend() && was->affinity == (s.SubjectKind == 0 ? "REAL" : "TEXT") && before != held.cend() &&
               before->SubjectKind == s.SubjectKind && (s.SubjectKind != 0 || before->DecimalDigits == s.DecimalDigits);
    };

    // The new table's columns that the old one has, each with the expression that carries its values over.
    QStringList targets, sources;
    bool converts = false;
    for (const QString& column : FixedGradeColumns(withAddress))
        if (oldColumns.contains(column, Qt::CaseInsensitive)) {
            targets << db::quoteName(column);
            sources << db::quoteName(column);
        }
    for (const TSubjectInfo& s : subjects)
        if (oldColumns.contains(s.SubjectName_c, Qt::CaseInsensitive)) {
            targets << db::quoteName(s.SubjectName_c);
            if (unchanged(s)) {
                sources << db::quoteName(s.SubjectName_c);
                continue;
            }
            converts = true;
            sources << QString("QmGradeValue(%1, %2, %3)")
                           .arg(db::quoteName(s.SubjectName_c))
                           .arg(s.SubjectKind == 0 ? 0 : 1)
                           .arg(int(s.DecimalDigits));
        }
    // The same columns in the same order (each subject's of its kind), and no value to change: the table stays as it
    // is, not a row rewritten.
    if (existed && !converts && oldColumns == columns)
        return;
    if (converts)
        RegisterGradeValue(data);
    swapIn(
        command, table,
        [&](const QString& staging) { return GradeTableCreateStatement(staging, subjects, withAddress); },
        [&](const QString& staging) {
            // Without an old table (or nothing in common) the new one starts empty.
            if (targets.isEmpty())
                return "DELETE FROM " + db::quoteName(staging);
            return "INSERT INTO " + db::quoteName(staging) + " (" + targets.join(", ") + ") SELECT " +
                   sources.join(", ") + " FROM " + db::quoteName(table);
        });
}

void ClearGradeData(DbQuery& exams, DbQuery& command) {
    const QSqlDatabase data = command.database();
    db::Transaction transaction(data);

    // The examinations are read whole first: the database drops no table while a statement still reads.
    struct Examination {
        int id;
        QString scoreTable;
    };
    QList<Examination> examinations;
    exams.open();
    while (exams.query().next())
        examinations.append({exams.query().value("ID").toInt(), exams.query().value("GradeTableName").toString()});
    exams.close();

    const QStringList tables = db::tableNames(data, false);
    for (const Examination& exam : examinations) {
        // An examination whose score table was never named has none to drop.
        if (!exam.scoreTable.isEmpty()) {
            const QString quoted = QuotedGradeTable(exam.id, exam.scoreTable);
            if (tables.contains(exam.scoreTable, Qt::CaseInsensitive))
                exec(command, "Drop Table " + quoted);
        }
        command.setParam("ExamID", exam.id);
        exec(command, "Delete From CExam Where ID=:ExamID");
    }
    exec(command, "Delete From CTeachers");
    exec(command, "Delete From CSubjects where ExamID <> -1");
    transaction.commit();
}

} // namespace markkeep
