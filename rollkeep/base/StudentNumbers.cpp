#include "rollkeep/base/StudentNumbers.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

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

// Student numbers compare without regard to the letter case of ASCII letters (their columns are NOCASE): the
// character as such a comparison sees it.
ushort folded(QChar c) {
    const ushort u = c.unicode();
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// The first text that sorts after every text beginning with prefix, as the number columns compare: the prefix with
// its last character one higher. A capital letter would compare as its small letter, so '@' is followed by '['
// (the next character that compares as itself).
QString prefixEnd(const QString& prefix) {
    QString end = prefix;
    ushort next = folded(end.back()) + 1;
    if (next >= 'A' && next <= 'Z')
        next = '[';
    end[end.size() - 1] = QChar(next);
    return end;
}

// The sequence a number holds after prefix, as the highest-sequence search reads it: -1 when the number does not
// begin with the prefix or its rest is empty or not all digits; a rest too long for 64 bits counts as the largest
// value, as SQLite's cast to integer gives it.
qint64 sequenceAfter(const QString& number, const QString& prefix) {
    if (number.size() <= prefix.size())
        return -1;
    for (int i = 0; i < prefix.size(); ++i)
        if (folded(number[i]) != folded(prefix[i]))
            return -1;
    qint64 value = 0;
    for (int i = prefix.size(); i < number.size(); ++i) {
        const ushort c = number[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        value = value > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                          : value * 10 + digit;
    }
    return value;
}

// The highest sequence (the digits after the prefix, as a number) among the numbers of a table that begin with
// the prefix, or 0. Numbers whose rest is empty or not all digits hold no sequence: no generated number can equal
// them. The range of the prefix is read from the index alone.
qint64 highestSequence(const QSqlDatabase& connection, const QString& table, const QString& prefix,
                       const QString& extraCondition) {
    QVariantMap params{{"Start", prefix.size() + 1}};
    QString range = QString("Select StudentNo From %1").arg(table);
    if (!prefix.isEmpty()) {
        range += " where StudentNo >= :Low and StudentNo < :High";
        params.insert("Low", prefix);
        params.insert("High", prefixEnd(prefix));
    }
    const QString sql = QString("Select Max(Cast(substr(StudentNo, :Start) as Integer)) From (%1) "
                                "where substr(StudentNo, :Start) <> '' "
                                "and substr(StudentNo, :Start) not glob '*[^0-9]*'%2")
                            .arg(range, extraCondition);
    const QVariant value = db::scalar(connection, sql, params);
    return value.isNull() ? 0 : value.toLongLong();
}

struct NumberRule {
    QString name;
    int length = 0;
    QString value;
};

// What a class's numbers are made of: the prefix of a girl's (or another sex's) number [0] and of a boy's [1], the
// prefixes whose numbers share its sequence, and the sequence's width.
struct ClassNumbering {
    bool hasRules = false;
    QString prefix[2];
    QStringList ranges;
    int sequenceLength = 0;
};

ClassNumbering readClassNumbering(const QSqlDatabase& connection, int classId) {
    QSqlQuery unit = db::run(connection, "Select UnitCode, ClassStartDate, OverDate From XClassStru where ID=:ID",
                             {{"ID", classId}});
    QString unitCode, startYear = yearText({}), graduationYear = yearText({});
    if (unit.next()) {
        unitCode = unit.value(0).toString();
        startYear = yearText(unit.value(1));
        graduationYear = yearText(unit.value(2));
    }
    unit.finish();
    const QString schoolCode = FindSchoolUnitCode(connection, unitCode).mid(1);

    QList<NumberRule> rules;
    QSqlQuery r = db::run(connection, "Select * from XStudentNoRole where UnitID=:UnitID Order By ValueIndex",
                          {{"UnitID", classId}});
    while (r.next())
        rules.append({r.value("RoleName").toString(), r.value("RoleLen").toInt(), r.value("RoleValue").toString()});
    ClassNumbering numbering;
    if (rules.isEmpty())
        return numbering;
    numbering.hasRules = true;

    // The prefixes of the girls' and the boys' numbers that share the sequence.
    QString girls, boys;
    for (const NumberRule& rule : rules) {
        if (rule.name == kSequence) {
            numbering.sequenceLength = rule.length;
            continue;
        }
        auto part = [&](const char* sexDigit) {
            QString text;
            if (rule.name == kSchoolCode)
                text = lastChars(schoolCode, rule.length);
            else if (rule.name == kStartYear)
                text = lastChars(startYear, rule.length);
            else if (rule.name == kGraduationYear)
                text = lastChars(graduationYear, rule.length);
            else if (rule.name == kSexCode)
                text = lastChars(sexDigit, rule.length);
            if (rule.value != kAutomatic)
                text = lastChars(rule.value, rule.length);
            return zeroFilled(text, rule.length);
        };
        const QString asGirl = part("0"), asBoy = part("1");
        numbering.prefix[0] += asGirl;
        numbering.prefix[1] += asBoy;
        girls += rule.name == kSexCode ? zeroFilled("0", rule.length) : asGirl;
        boys += rule.name == kSexCode ? zeroFilled("1", rule.length) : asBoy;
    }
    // Without a sex digit both are the number's prefix: its range is read once.
    numbering.ranges = QStringList{girls, boys};
    numbering.ranges.removeDuplicates();
    return numbering;
}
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

struct StudentNumberBatch::State {
    QSqlDatabase connection;
    sqlite3_stmt* dataVersion = nullptr;
    qint64 seenVersion = -1;
    QHash<int, ClassNumbering> classes;
    QHash<QString, qint64> highest; // by prefix: the highest sequence after it, in both tables

    // PRAGMA data_version changes only when another connection has committed.
    qint64 currentDataVersion() {
        const int rc = sqlite3_step(dataVersion);
        const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion, 0) : -1;
        sqlite3_reset(dataVersion);
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db::handle(connection))));
        return version;
    }

    qint64 highestAfter(const QString& prefix) {
        auto it = highest.find(prefix);
        if (it == highest.end())
            it = highest.insert(prefix,
                                qMax(highestSequence(connection, "XToSchool", prefix, " and StudentNo<>'未分配'"),
                                     highestSequence(connection, "XStudents", prefix, QString())));
        return *it;
    }

    // A number given: every prefix it continues has it as its highest.
    void taken(const QString& number) {
        for (auto it = highest.begin(); it != highest.end(); ++it)
            *it = qMax(*it, sequenceAfter(number, it.key()));
    }
};

StudentNumberBatch::StudentNumberBatch(const QSqlDatabase& connection) : d_(std::make_unique<State>()) {
    d_->connection = connection;
    sqlite3* h = db::handle(connection);
    if (!h)
        throw DbError("no database connection");
    if (sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &d_->dataVersion, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
}

StudentNumberBatch::~StudentNumberBatch() {
    sqlite3_finalize(d_->dataVersion);
}

QString StudentNumberBatch::next(int classId, const QString& sex, bool showMessage) {
    const qint64 version = d_->currentDataVersion();
    if (version != d_->seenVersion) {
        d_->classes.clear();
        d_->highest.clear();
        d_->seenVersion = version;
    }
    auto numbering = d_->classes.find(classId);
    if (numbering == d_->classes.end())
        numbering = d_->classes.insert(classId, readClassNumbering(d_->connection, classId));
    if (!numbering->hasRules)
        return "-1";

    qint64 highest = 0;
    for (const QString& prefix : numbering->ranges)
        highest = qMax(highest, d_->highestAfter(prefix));

    // The largest sequence that fits in its digits; a longer one would repeat numbers once cut.
    const int sequenceLength = numbering->sequenceLength;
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
    const QString number = numbering->prefix[sex == QStringLiteral("男") ? 1 : 0] +
                           zeroFilled(QString::number(highest + 1), sequenceLength);
    d_->taken(number);
    return number;
}

QString GenerateStudentNo(const QSqlDatabase& connection, int classId, const QString& sex, bool showMessage) {
    return StudentNumberBatch(connection).next(classId, sex, showMessage);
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
