/*
 * Turns a spreadsheet into score-table writes in stages. ReadWorkbookTexts renders each cell of
 * the active sheet as text. StagingFields lists the score table's columns and marks the subject
 * and numeric ones. TrialImport converts the chosen rows into staging rows, all or nothing.
 * ImportStagedRows then matches each staging row to a score row by StudentNo, writes its mapped
 * subject columns, logs the outcome and consumes the row.
 */
#include "grades/ExcelScores.h"

#include "grades/GradeTransfer.h"
#include "markkeep/base/GradeTables.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/LegacyTables.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace grades {

QString CellText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Whole numbers below 1e15 in size print as integers, so 85.0 gives "85". Other numbers
        // keep 15 significant digits, so 85.5 gives "85.5" and 1e15 gives "1e+15".
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString("yyyy-MM-dd");
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString("yyyy-MM-dd");
    default:
        return value.toString();
    }
}

bool ReadWorkbookTexts(const QString& path, SheetTexts* texts, QString* error) {
    legacy_tables::Table table;
    if (!legacy_tables::readActiveWorksheet(path, &table, error))
        return false;
    SheetTexts result;
    result.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QVariant& value : row)
            cells << CellText(value);
        result << cells;
    }
    *texts = std::move(result);
    return true;
}

QList<StagingField> StagingFields(const QSqlDatabase& data, int examId, const QString& gradeTable) {
    QHash<QString, QPair<int, int>> subjects; // name (folded) -> kind, decimals
    QSqlQuery q = db::run(data, "SELECT SubjectName_c, SubjectKind, DecimalDigits FROM CSubjects WHERE ExamID=:E",
                          {{"E", examId}});
    while (q.next())
        subjects.insert(q.value(0).toString().toLower(), {q.value(1).toInt(), q.value(2).toInt()});
    // The examination's own score table only: any other name throws here.
    markkeep::QuotedGradeTable(examId, gradeTable);
    QList<StagingField> fields;
    for (const QString& column : db::columnNames(data, gradeTable)) {
        StagingField field;
        field.name = column;
        const auto it = subjects.constFind(column.toLower());
        if (it != subjects.constEnd()) {
            field.subject = true;
            // SubjectKind 0 is the numeric kind; other subjects keep decimals -1 and take their
            // text as it is.
            field.numeric = it->first == 0;
            field.decimals = field.numeric ? it->second : -1;
        }
        fields << field;
    }
    return fields;
}

bool ConvertForField(const StagingField& field, const QString& text, QVariant* value) {
    const QString trimmed = text.trimmed();
    // Whitespace-only text counts as empty and stores a null value.
    if (trimmed.isEmpty()) {
        *value = QVariant();
        return true;
    }
    if (!field.numeric) {
        *value = text;
        return true;
    }
    // A text cell is read as a clerk's typed number (８５．５ is 85.5), a score as a numeric cell gives it.
    const std::optional<double> score = typedNumber(trimmed);
    // False when the text reads as no number or when StoredScore refuses it.
    return score && markkeep::StoredScore(*score, field.decimals, value);
}

namespace {

int fieldIndex(const QList<StagingField>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The score row a student number matches: its ID (invalid when the examination has none of that number) and the
// student's name on the roll, or in the score row once the roll no longer has the student.
struct ScoreRow {
    QVariant id;
    QString name;
};

ScoreRow scoreRowOf(const QSqlDatabase& data, const QString& quotedTable, const QString& number) {
    QSqlQuery q = db::run(data,
                          "SELECT g.ID, coalesce(s.Name, g.Name) FROM " + quotedTable +
                              " g LEFT JOIN XStudents s ON s.ID = g.StudentID WHERE g.StudentNo=:No ORDER BY g.ID "
                              "LIMIT 1",
                          {{"No", number}});
    // Several rows with one number give the lowest ID through ORDER BY g.ID. No row gives a
    // ScoreRow whose id is invalid.
    return q.next() ? ScoreRow{q.value(0), q.value(1).toString()} : ScoreRow();
}

} // namespace

bool TrialImport(const SheetTexts& sheet, int first, int last, const QList<ColumnMapping>& mappings,
                 const QList<StagingField>& fields, QList<StagingRow>* rows) {
    QList<int> targets;
    // Every mapping is checked before any row is read: an unknown field or a column below 1 fails
    // the whole trial.
    for (const ColumnMapping& m : mappings) {
        targets << fieldIndex(fields, m.field);
        if (targets.last() < 0 || m.column < 1)
            return false;
    }
    QList<StagingRow> read;
    // Rows count from 1, so first 0 reads from row 1. A row past the sheet's end gives an empty
    // list, whose cells all read as empty values. A first greater than last reads nothing and
    // succeeds.
    for (int r = std::max(first, 1); r <= last; ++r) {
        StagingRow row(fields.size());
        const QStringList cells = sheet.value(r - 1);
        for (int i = 0; i < mappings.size(); ++i)
            if (!ConvertForField(fields[targets[i]], cells.value(mappings[i].column - 1), &row[targets[i]]))
                return false;
        read << row;
    }
    *rows << read;
    return true;
}

void ImportStagedRows(const QSqlDatabase& data, const ExcelImportTarget& target, const QList<StagingField>& fields,
                      const QList<ColumnMapping>& mappings, QList<StagingRow>* rows, const TransferLog& log) {
    const QString table = markkeep::QuotedGradeTable(target.examId, target.gradeTable);
    const int numberField = fieldIndex(fields, "StudentNo");
    const int nameField = fieldIndex(fields, "Name");
    // The subject fields mapped, each once; the student's number, name and exam number only match and log.
    QList<int> writes;
    for (const ColumnMapping& m : mappings) {
        const int i = fieldIndex(fields, m.field);
        // Non-subject fields such as StudentNo and Name are never written, and a field mapped
        // twice is written once.
        if (i >= 0 && fields[i].subject && !writes.contains(i))
            writes << i;
    }
    QStringList columns;
    for (int i : writes)
        columns << fields[i].name;
    const ScoreRowWriter writer(data, target.examId, table, columns);

    const auto line = [&](const QString& text, int image) {
        if (log.line)
            log.line(text, image);
    };
    if (log.maximum)
        log.maximum(int(rows->size()));
    line("开始转入学生成绩数据……", 0);
    line("  ", -1);
    int done = 0;
    while (!rows->isEmpty()) {
        const StagingRow& row = rows->first();
        QString name = nameField >= 0 ? row.value(nameField).toString() : QString();
        const QVariant number = numberField >= 0 ? row.value(numberField) : QVariant();
        // A row with no StudentNo value, or no StudentNo field at all, matches nothing and is
        // logged as failed.
        const ScoreRow match = number.isNull() ? ScoreRow() : scoreRowOf(data, table, number.toString());
        // A row whose sheet gives no name is named as the roll names the student.
        if (name.trimmed().isEmpty())
            name = match.name;
        if (match.id.isValid()) {
            // A matched row with no subject mapped writes nothing but is still logged as a
            // success.
            if (!writes.isEmpty()) {
                QVariantList values;
                for (int i : writes)
                    values << row.value(i);
                writer.write(match.id, values);
            }
            line("学生 [" + name + "] 的成绩转入成功！", 1);
        } else {
            line("学生 [" + name + "] 没有参加[" + target.examName + "]，转入失败！", 2);
        }
        // The row leaves the staging list only after its write, so a DbError thrown by the writer
        // leaves that row and the rows after it staged.
        rows->removeFirst();
        if (log.step)
            log.step(++done);
    }
    line("  ", -1);
    line("学生成绩数据转入完成！", 0);
}

} // namespace grades
