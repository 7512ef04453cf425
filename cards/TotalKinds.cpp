/*
 * Builds the statistics tables, one row per unit (several rows per unit for basic data). Each
 * builder first adds all its columns to a TotalTable, then creates a CellCounter, which reads
 * columnCount, so the columns must be complete before it. It prepares its statements once as
 * UnitQuery objects. For every unit it runs them again, bound to the values unitCodeRange gives
 * for that unit's code, and appends the unit's row. unitRowsCondition is the clause every
 * statement uses to limit rows to the unit's classes.
 */
#include "cards/TotalKinds.h"

#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "common/stats/StatFormat.h"
#include "platform/Database.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <climits>
#include <memory>
#include <vector>

namespace {

const char* const kUnitName = "统计单位名称";
const char* const kNoData = "没有数据";

// One statement run once per unit: prepared once, bound to each unit's subtree and run again.
class UnitQuery {
public:
    // Rows are read once, front to back. A statement that fails to prepare throws DbError here,
    // before any unit is counted.
    UnitQuery(const QSqlDatabase& data, const QString& sql) : query_(data) {
        query_.setForwardOnly(true);
        if (!query_.prepare(sql))
            throw DbError(db::errorText(query_.lastError()));
    }
    // Runs the statement for the unit; extra binds further named parameters (names without ':').
    QSqlQuery& run(const TotalUnit& unit, const QVariantMap& extra = {}) {
        // The condition text comes from unitRowsCondition, and here only the values unitCodeRange
        // gives for this unit's code are bound, each under its key with ':' in front.
        const UnitCodeRange range = unitCodeRange(unit.code, QStringLiteral("Code"));
        for (auto it = range.values.begin(); it != range.values.end(); ++it)
            query_.bindValue(':' + it.key(), it.value());
        for (auto it = extra.begin(); it != extra.end(); ++it)
            query_.bindValue(':' + it.key(), db::boundValue(it.value()));
        // A failed execution throws DbError with the driver's text, which ends the whole build.
        if (!query_.exec())
            throw DbError(db::errorText(query_.lastError()));
        return query_;
    }
    // The first column of the first row as a number (0 without a row).
    qint64 count(const TotalUnit& unit, const QVariantMap& extra = {}) {
        QSqlQuery& q = run(unit, extra);
        const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
        // finish lets the driver drop the rest of the result, so the same prepared statement can
        // run again for the next unit.
        q.finish();
        return n;
    }

private:
    QSqlQuery query_;
};

// Counts the cells written, for the progress bar.
class CellCounter {
public:
    CellCounter(Progress& progress, qsizetype units, int columns) : progress_(progress) {
        // The maximum is units times columns, clamped to INT_MAX. For example, 200 units with 10
        // columns give 2000, and the counter adds 10 per row.
        progress_.setMaximum(int(qMin<qint64>(qint64(units) * columns, INT_MAX)));
        progress_.setValue(0);
    }
    void add(int cells = 1) { progress_.setValue(value_ += cells); }

private:
    Progress& progress_;
    int value_ = 0;
};

QString number(qint64 n) {
    return QString::number(n);
}

// A category as the database groups its column: ASCII letters without their case, as NOCASE compares (it folds
// no other letters).
QString categoryKey(const QString& category) {
    // For example, "Kind", "KIND" and "kind" all give "kind". Non-ASCII letters such as "É" are
    // left unchanged.
    QString key = category;
    for (QChar& c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

// For example, countSql("XUnconvty", "ChangeKind=1") gives "Select Count(ID) From XUnconvty Where
// ChangeKind=1 and ClassID in (...)". An empty condition gives "Where ClassID in (...)" alone.
QString countSql(const QString& table, const QString& condition) {
    return QStringLiteral("Select Count(ID) From %1 Where %2%3")
        .arg(table, condition.isEmpty() ? QString() : condition + QStringLiteral(" and "), unitRowsCondition());
}

} // namespace

QString unitRowsCondition() {
    // unitCodeRange is called with an empty code only for the condition text; UnitQuery::run binds
    // the values for each real unit.
    return QStringLiteral("ClassID in (Select ID from XClassStru where %1)")
        .arg(unitCodeRange({}, QStringLiteral("Code")).condition);
}

// ---- Counts by category

const CategoryTotal kStateTotal = {
    "学生学籍状态统计",
    "学生学籍状态统计表",
    "Select CodeValue From XCodeData Where CodeTypeName='学生状态' and CodeValue<>'#Keep Kind#' Order by ID",
    "VStateTotal",
    "CodeValue",
    "合计人数",
};
// Here the categories are the distinct Kind values already present in the counted table itself.
const CategoryTotal kHortationTotal = {
    "学生获奖情况统计", "学生获奖情况统计表", "Select Distinct Kind From XHortation", "XHortation", "Kind",
    "合计获奖次数",
};
const CategoryTotal kPunishTotal = {
    "学生处罚情况统计", "学生处罚情况统计表", "Select Distinct Kind From XPunish", "XPunish", "Kind", "合计处罚次数",
};

// The columns are the unit name, one column per category in the order the category query returns
// them, and the total. A category caption goes through table.distinctName together with the total
// column's caption.
TotalTable buildCategoryTotal(const QSqlDatabase& data, const CategoryTotal& kind, const QList<TotalUnit>& units,
                              Progress& progress) {
    TotalTable table;
    table.addTextColumn(QString::fromUtf8(kUnitName), 30);
    const QString totalColumn = QString::fromUtf8(kind.totalColumn);
    // The category of each column after the first, as categoryKey gives it: the rows are grouped and matched to the
    // columns the way the database groups them.
    QStringList keys;
    {
        QSqlQuery q = db::run(data, QString::fromUtf8(kind.categories));
        while (q.next()) {
            const QString category = q.value(0).toString();
            // Categories that differ only in ASCII case share one column; the first spelling seen
            // becomes its caption.
            if (keys.contains(categoryKey(category)))
                continue;
            keys << categoryKey(category);
            table.addTextColumn(table.distinctName(category, {totalColumn}), 15);
        }
    }
    table.addTextColumn(totalColumn, 15);
    CellCounter cells(progress, units.size(), table.columnCount());

    UnitQuery counts(data, QStringLiteral("Select %1, Count(ID) From %2 Where %3 Group by %1")
                               .arg(QString::fromUtf8(kind.key), QString::fromUtf8(kind.table), unitRowsCondition()));
    for (const TotalUnit& unit : units) {
        QHash<QString, qint64> byKey; // a null key and an empty one are the same category
        QSqlQuery& q = counts.run(unit);
        while (q.next())
            byKey[categoryKey(q.value(0).toString())] += q.value(1).toLongLong();
        q.finish();
        QVariantList row{unit.name};
        qint64 total = 0;
        // Only listed keys are summed. With categories A and B, grouped rows A:3, b:2 and C:4 give
        // A 3, B 2 and a total of 5. C appears in no column and is not counted.
        for (const QString& key : keys) {
            const qint64 n = byKey.value(key);
            row << number(n);
            total += n;
        }
        row << number(total);
        table.appendRow(row);
        cells.add(table.columnCount());
    }
    return table;
}

// ---- Ratios

TotalTable buildRatioTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, Progress& progress) {
    TotalTable table;
    table.addTextColumn(QString::fromUtf8(kUnitName), 30);
    for (const char* caption : {"招生人数", "直升人数", "直升率", "进编总人数", "毕业学生人数", "巩固率", "流失率"})
        table.addTextColumn(QString::fromUtf8(caption), 15);
    CellCounter cells(progress, units.size(), table.columnCount());

    // The unit's students are read once for the three counts of them: each further pass over them would cost as
    // much as the first.
    UnitQuery students(data, QStringLiteral("Select Count(Case When StudentKind=0 Then 1 End), "
                                            "Count(Case When StudentKind=1 Then 1 End), "
                                            "Count(Case When StudentKind not in (2, 3) Then 1 End) "
                                            "From XStudents Where %1")
                                 .arg(unitRowsCondition()));
    // Counts the unit's XUnconvty rows with ChangeKind=1. They are added to the unit's own intake
    // to give 招生人数.
    UnitQuery intakeLeft(data, countSql("XUnconvty", "ChangeKind=1"));
    for (const TotalUnit& unit : units) {
        QSqlQuery& q = students.run(unit);
        // A unit whose statement returns no row counts 0 everywhere.
        const bool counted = q.next();
        const qint64 a = counted ? q.value(0).toLongLong() : 0; // own intake still on the roll
        const qint64 cameLater = counted ? q.value(1).toLongLong() : 0;
        const qint64 d = counted ? q.value(2).toLongLong() : 0; // attending
        q.finish();
        const qint64 b = intakeLeft.count(unit);
        // For example, a=40, b=5, cameLater=3 and d=45 give intake 45, 直升率 40/45, total 48, 巩固率
        // 45/48 and 流失率 3/48.
        const qint64 intake = a + b;
        const qint64 total = intake + cameLater;
        table.appendRow({unit.name, number(intake), number(a), stats::formatPercent(double(a), double(intake)),
                         number(total), number(d), stats::formatPercent(double(d), double(total)),
                         stats::formatPercent(double(total - d), double(total))});
        cells.add(table.columnCount());
    }
    return table;
}

// ---- Basic data

TotalTable buildStudBaseTotal(const QSqlDatabase& data, const QList<TotalUnit>& units,
                              const QList<StudBaseField>& fields, Progress& progress) {
    // At least one grouping field is needed; this throws before any statement is built.
    if (fields.isEmpty())
        throw DbError(QStringLiteral("no column to group by"));
    const QStringList existing = db::columnNames(data, QStringLiteral("XStudents"));
    QStringList selected;
    for (const StudBaseField& f : fields) {
        // Each field name is checked against the XStudents columns without case. A name not found
        // throws with the name, so only existing column names reach the SQL.
        if (!existing.contains(f.fieldName, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("no such column: XStudents.%1").arg(f.fieldName));
        selected << db::quoteName(f.fieldName);
    }
    TotalTable table;
    table.addTextColumn(QString::fromUtf8(kUnitName), 30);
    const QString countColumn = QStringLiteral("人数");
    for (const StudBaseField& f : fields)
        table.addTextColumn(table.distinctName(f.caption, {countColumn}), 20);
    table.addTextColumn(countColumn, 15);
    CellCounter cells(progress, units.size(), table.columnCount());

    // The same list is selected and grouped on. Values 0 to fields.size()-1 of each row are the
    // grouped fields, and the next value is the count.
    const QString list = selected.join(',');
    UnitQuery groups(
        data,
        QStringLiteral("Select %1, Count(ID) From XStudents Where %2 Group by %1").arg(list, unitRowsCondition()));
    for (const TotalUnit& unit : units) {
        QSqlQuery& q = groups.run(unit);
        bool any = false;
        while (q.next()) {
            any = true;
            QVariantList row{unit.name};
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = q.value(i);
                // A null group value leaves an empty cell rather than text.
                if (v.isNull()) {
                    row << QVariant();
                    continue;
                }
                const QString text = v.toString();
                // For a date field, the first ten characters are read as an ISO date. For example,
                // "2010-09-01 00:00:00" becomes "2010-09-01". Text that does not parse is written
                // as it is.
                const QDate date = fields[i].isDate ? QDate::fromString(text.left(10), Qt::ISODate) : QDate();
                row << (date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : text);
            }
            row << number(q.value(fields.size()).toLongLong());
            table.appendRow(row);
            cells.add(table.columnCount());
        }
        q.finish();
        // A unit with no grouped rows still gets one row, with 没有数据 in every column after the
        // name.
        if (!any) {
            QVariantList row{unit.name};
            for (int i = 1; i < table.columnCount(); ++i)
                row << QString::fromUtf8(kNoData);
            table.appendRow(row);
            cells.add(table.columnCount());
        }
    }
    return table;
}

// ---- Movements

const MovementEntry kMovements[12] = {
    {"XInClassZ", "转入人数", "InDate", ""},
    {"XOutClassZ", "转出人数", "OutDate", ""},
    {"XInClassJ", "借入人数", "InDate", ""},
    {"XOutClassJ", "借出人数", "OutDate", ""},
    {"XDegrade", "降级人数", "ChgDate", ""},
    {"XSkipGrade", "跳级人数", "ChgDate", ""},
    {"XStopClass", "休学人数", "StopDate", "IsResume=0"},
    {"XResumeClass", "复学人数", "ResumeDate", ""},
    {"XLost", "流失人数", "LostDate", "IsUnLost=0"},
    {"XUnLost", "流失回收人数", "UnLostDate", ""},
    {"XLeaveSchool", "退学人数", "LeaveDate", ""},
    {"XDied", "死亡人数", "DieDate", ""},
};

TotalTable buildExceptDtlTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, const QDate& from,
                               const QDate& to, Progress& progress) {
    TotalTable table;
    table.addTextColumn(QString::fromUtf8(kUnitName), 20);
    table.addTextColumn(QStringLiteral("开班人数"), 10);
    table.addTextColumn("到" + to.toString(QStringLiteral("yyyy-MM-dd")) + "人数", 15);
    table.addTextColumn(QStringLiteral("异动总人数"), 10);
    for (const MovementEntry& m : kMovements)
        table.addTextColumn(QString::fromUtf8(m.caption), 10);
    CellCounter cells(progress, units.size(), table.columnCount());

    // A stored date may carry a time of day: the range ends before the day after its last day.
    const QVariantMap range{{"From", from}, {"Till", to.addDays(1)}};
    UnitQuery ownIntake(data, countSql("XStudents", "StudentKind=0"));
    UnitQuery intakeLeft(data, countSql("XUnconvty", "ChangeKind=1"));
    // This statement names only :Till, so only Till is passed to it below.
    UnitQuery headCount(data, countSql("XStudents", "StudentKind in (0,1) and InSchoolDate<:Till"));
    std::vector<std::unique_ptr<UnitQuery>> movements;
    // One statement per movement entry, in the order of kMovements, which is also the order of the
    // columns added above.
    for (const MovementEntry& m : kMovements) {
        const QString date = QString::fromUtf8(m.dateColumn);
        QString condition = QStringLiteral("%1>=:From and %1<:Till").arg(date);
        // An empty condition string is skipped. For example, XStopClass gives "IsResume=0 and
        // StopDate>=:From and StopDate<:Till".
        if (*m.condition)
            condition = QString::fromUtf8(m.condition) + " and " + condition;
        movements.push_back(std::make_unique<UnitQuery>(data, countSql(QString::fromUtf8(m.table), condition)));
    }
    for (const TotalUnit& unit : units) {
        const qint64 intake = ownIntake.count(unit) + intakeLeft.count(unit);
        const qint64 heads = headCount.count(unit, {{"Till", to.addDays(1)}});
        QVariantList counts;
        qint64 sum = 0;
        for (const auto& movement : movements) {
            // Each count is a number of records, so 异动总人数 is the sum of all twelve record counts.
            const qint64 n = movement->count(unit, range);
            counts << number(n);
            sum += n;
        }
        // The order is name, 开班人数, the head count up to the end date, 异动总人数, then the twelve
        // movement counts.
        table.appendRow(QVariantList{unit.name, number(intake), number(heads), number(sum)} + counts);
        cells.add(table.columnCount());
    }
    return table;
}

// ---- Age sections

TotalTable buildAgeSectionTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, const QList<int>& states,
                                const QList<AgeColumn>& sections, const QDate& reference, Progress& progress) {
    TotalTable table;
    table.addTextColumn(QString::fromUtf8(kUnitName), 20);
    for (const AgeColumn& s : sections)
        table.addTextColumn(s.caption, 10);
    CellCounter cells(progress, units.size(), table.columnCount());

    // The age in whole years on the reference date, by months: the division stays real, so that a child born after
    // the reference month is -1 and not 0.
    QStringList marks;
    QVariantMap params{{"Ref", reference}};
    // Each state gets its own placeholder, :S0, :S1 and so on, bound through params together with
    // :Ref.
    for (int i = 0; i < states.size(); ++i) {
        marks << QStringLiteral(":S%1").arg(i);
        params.insert(QStringLiteral("S%1").arg(i), states[i]);
    }
    UnitQuery ages(data, QStringLiteral("Select Int(DateDiff('m', BornDate, :Ref) / 12.0) as Age, Count(ID) "
                                        "From XStudents Where State in (%1) and %2 Group by Age")
                             .arg(marks.join(','), unitRowsCondition()));
    for (const TotalUnit& unit : units) {
        QList<QPair<qint64, qint64>> byAge;
        QSqlQuery& q = ages.run(unit, params);
        while (q.next())
            if (!q.value(0).isNull())
                byAge.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
        q.finish();
        QVariantList row{unit.name};
        // Sections are inclusive at both ends. Groups of age 6 with 10 students and age 7 with 12
        // students give 22 for a 6–7 section. A group falling in two overlapping sections is
        // counted in both, and ages outside every section are not counted anywhere.
        for (const AgeColumn& s : sections) {
            qint64 n = 0;
            for (const auto& [age, count] : byAge)
                if (age >= s.section.Low && age <= s.section.High)
                    n += count;
            row << number(n);
        }
        table.appendRow(row);
        cells.add(table.columnCount());
    }
    return table;
}
