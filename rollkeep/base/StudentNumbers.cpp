#include "rollkeep/base/StudentNumbers.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

const char* const kStudentNoSequenceFull =
    "此班级学号的顺序号已经用完，不能再生成新的学号！\r\r请在学号规则中加长顺序号后再试。";

namespace {
const QString kSchoolCode = QStringLiteral("学校代码");
const QString kStartYear = QStringLiteral("开班时间");
const QString kGraduationYear = QStringLiteral("毕业时间");
const QString kSexCode = QStringLiteral("性别代码");
const QString kSequence = QStringLiteral("顺序号");
const QString kAutomatic = QStringLiteral("自动");

// The last n characters of a text (the whole text when it is shorter).
QString lastChars(const QString& text, int n) {
    return text.length() <= n ? text : text.right(qMax(n, 0));
}

QString zeroFilled(const QString& text, int width) {
    return PadString(text, '0', width, true);
}

// The year of a stored date as text; a missing date counts as the date value zero, in 1899.
QString yearText(const QVariant& value) {
    const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return QString::number(date.isValid() ? date.year() : 1899);
}

// The first text that sorts after every text beginning with prefix.
QString prefixEnd(const QString& prefix) {
    QString end = prefix;
    end[end.size() - 1] = QChar(end.back().unicode() + 1);
    return end;
}

// The highest sequence (the digits after the prefix, as a number) among the numbers of a table that begin with
// one of the prefixes, or 0. Numbers whose rest is empty or not all digits hold no sequence: no generated
// number can equal them.
qint64 highestSequence(const QSqlDatabase& connection, const QString& table, const QStringList& prefixes,
                       const QString& extraCondition) {
    // One index range per distinct prefix, each read from the index alone.
    QStringList distinct = prefixes;
    distinct.removeDuplicates();
    QStringList ranges;
    QVariantMap params{{"Start", prefixes.first().size() + 1}};
    for (int i = 0; i < distinct.size(); ++i) {
        if (distinct[i].isEmpty()) {
            ranges = QStringList{QString("Select StudentNo From %1").arg(table)};
            break;
        }
        ranges
            << QString("Select StudentNo From %1 where StudentNo >= :Low%2 and StudentNo < :High%2").arg(table).arg(i);
        params.insert(QString("Low%1").arg(i), distinct[i]);
        params.insert(QString("High%1").arg(i), prefixEnd(distinct[i]));
    }
    const QString sql = QString("Select Max(Cast(substr(StudentNo, :Start) as Integer)) From (%1) "
                                "where substr(StudentNo, :Start) <> '' "
                                "and substr(StudentNo, :Start) not glob '*[^0-9]*'%2")
                            .arg(ranges.join(" Union All "), extraCondition);
    const QVariant value = db::scalar(connection, sql, params);
    return value.isNull() ? 0 : value.toLongLong();
}

struct NumberRule {
    QString name;
    int length = 0;
    QString value;
};
} // namespace

QString PadString(const QString& text, QChar padChar, int width, bool padLeft) {
    if (text.length() >= width)
        return text;
    const QString pad(width - text.length(), padChar);
    return padLeft ? pad + text : text + pad;
}

bool IsAllChar(const QString& text, const QString& ch) {
    if (text.isEmpty())
        return ch.isEmpty();
    return ch.size() == 1 && std::all_of(text.begin(), text.end(), [&](QChar c) { return c == ch[0]; });
}

QString FindSchoolUnitCode(const QSqlDatabase& connection, const QString& unitCode) {
    if (!db::scalar(connection, "Select 1 From XClassStru Where UnitCode=:Code", {{"Code", unitCode}}).isValid())
        return "-1";
    // Every unit above the code begins it; the nearest school among them is the one with the longest code.
    QStringList placeholders;
    QVariantMap params;
    for (int n = 1; n <= unitCode.size(); ++n) {
        placeholders << QString(":P%1").arg(n);
        params.insert(QString("P%1").arg(n), unitCode.left(n));
    }
    const QVariant school = db::scalar(connection,
                                       "Select UnitCode From XClassStru Where CodeKind=-1 and UnitCode in (" +
                                           placeholders.join(',') + ") Order By length(UnitCode) Desc Limit 1",
                                       params);
    return school.isValid() ? school.toString() : QStringLiteral("-1");
}

QString GenerateStudentNo(const QSqlDatabase& connection, int classId, const QString& sex, bool showMessage) {
    const QString sexDigit = sex == QStringLiteral("男") ? "1" : "0";

    QSqlQuery unit = db::run(connection, "Select UnitCode, ClassStartDate, OverDate From XClassStru where ID=:ID",
                             {{"ID", classId}});
    QString unitCode, startYear = yearText({}), graduationYear = yearText({});
    if (unit.next()) {
        unitCode = unit.value(0).toString();
        startYear = yearText(unit.value(1));
        graduationYear = yearText(unit.value(2));
    }
    const QString schoolCode = FindSchoolUnitCode(connection, unitCode).mid(1);

    QList<NumberRule> rules;
    QSqlQuery r = db::run(connection, "Select * from XStudentNoRole where UnitID=:UnitID Order By ValueIndex",
                          {{"UnitID", classId}});
    while (r.next())
        rules.append({r.value("RoleName").toString(), r.value("RoleLen").toInt(), r.value("RoleValue").toString()});
    if (rules.isEmpty())
        return "-1";

    // The number's prefix, and the prefixes of the girls' and the boys' numbers that share its sequence.
    QString prefix, girls, boys;
    int sequenceLength = 0;
    for (const NumberRule& rule : rules) {
        QString part;
        if (rule.name == kSchoolCode)
            part = lastChars(schoolCode, rule.length);
        else if (rule.name == kStartYear)
            part = lastChars(startYear, rule.length);
        else if (rule.name == kGraduationYear)
            part = lastChars(graduationYear, rule.length);
        else if (rule.name == kSexCode)
            part = lastChars(sexDigit, rule.length);
        if (rule.value != kAutomatic)
            part = lastChars(rule.value, rule.length);

        if (rule.name == kSequence) {
            sequenceLength = rule.length;
            continue;
        }
        const QString filled = zeroFilled(part, rule.length);
        prefix += filled;
        girls += rule.name == kSexCode ? zeroFilled("0", rule.length) : filled;
        boys += rule.name == kSexCode ? zeroFilled("1", rule.length) : filled;
    }

    // Without a sex digit both are the number's prefix: its range is read once.
    QStringList prefixes{girls, boys};
    prefixes.removeDuplicates();
    const qint64 highest = qMax(highestSequence(connection, "XToSchool", prefixes, " and StudentNo<>'未分配'"),
                                highestSequence(connection, "XStudents", prefixes, QString()));

    // The largest sequence that fits in its digits; a longer one would repeat numbers once cut.
    qint64 capacity = std::numeric_limits<qint64>::max();
    if (sequenceLength < 19) {
        capacity = 1;
        for (int i = 0; i < qMax(sequenceLength, 0); ++i)
            capacity *= 10;
        capacity -= 1;
    }
    if (highest >= capacity) {
        if (showMessage)
            showInfo(nullptr, QString::fromUtf8(kStudentNoSequenceFull));
        return "-1";
    }
    return prefix + zeroFilled(QString::number(highest + 1), sequenceLength);
}

QString GetCodeValueById(const QSqlDatabase& connection, int codeId) {
    return db::scalar(connection, "Select CodeValue From XCodeData Where ID=:ID", {{"ID", codeId}}).toString();
}

int GetStateIdByName(const QSqlDatabase& connection, const QString& actionCode) {
    const QVariant state =
        db::scalar(connection, "Select StateID From XStateSet Where NameEn=:NameEn collate nocase order by ID",
                   {{"NameEn", actionCode}});
    if (!state.isValid())
        return -1;
    const int stateId = state.toInt();
    return GetCodeValueById(connection, stateId).trimmed().isEmpty() ? -1 : stateId;
}
