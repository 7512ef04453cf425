#include "gradestats/GradeKinds.h"

#include "common/core/LongWork.h"
#include "common/stats/StatFormat.h"
#include "gradestats/StatLookups.h"
#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace gradestats {

QString ScoreText(const QVariant& value) {
    if (!value.isNull() && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
                            value.typeId() == QMetaType::Int))
        return stats::formatFixed(value.toDouble(), 2);
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty())
        return QStringLiteral("0.00");
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? stats::formatFixed(number, 2) : text;
}

namespace {

// A score of a row read raw as ScoreText prints it.
QString scoreCell(const RowReader& q, int column) {
    if (q.isNull(column))
        return QStringLiteral("0.00");
    return q.isText(column) ? ScoreText(q.text(column)) : stats::formatFixed(q.real(column), 2);
}

// The texts of a ranking's score cells, each row's cells given as places in one list: a district's scores take few
// distinct values, so the rows share one text per value in place of formatting (and allocating) their own.
class ScoreTexts {
public:
    // The place of the cell's text.
    int cell(const RowReader& q, int column) {
        if (q.isNull(column)) {
            if (nullPlace_ < 0) {
                texts_ << scoreCell(q, column);
                nullPlace_ = int(texts_.size() - 1);
            }
            return nullPlace_;
        }
        if (q.isText(column)) {
            texts_ << scoreCell(q, column);
            return int(texts_.size() - 1);
        }
        const double value = q.real(column);
        auto it = places_.constFind(value);
        if (it == places_.cend()) {
            texts_ << stats::formatFixed(value, 2);
            it = places_.insert(value, int(texts_.size() - 1));
        }
        return *it;
    }
    const QVariant& text(int place) const { return texts_[place]; }

private:
    QHash<double, int> places_;
    int nullPlace_ = -1;
    QVariantList texts_;
};

// A score of a row read raw as a number; a text that is not one counts 0.
double scoreValue(const RowReader& q, int column) {
    return q.isText(column) ? q.text(column).toDouble() : q.real(column);
}

struct ClassTeacher {
    QString className;
    QString teacherName;
};

// The class name and subject teacher of every class that has a teacher row for the subject, the first row of a
// class by ID. The examination's rows are read whole: naming the chosen classes in the statement would bind a value
// per class, which SQLite parses in time growing with the square of their number.
QHash<qlonglong, ClassTeacher> classTeachers(const QSqlDatabase& data, const QString& examId,
                                             const QString& subjectId) {
    RowReader q(data,
                "Select C.UnitCode_c, T.TeacherName, T.ClassID From XClassStru As C INNER JOIN CTeachers As T ON "
                "C.ID=T.ClassID Where T.ExamID=? And T.SubjectID=? Order By T.ID",
                {examId, subjectId});
    QHash<qlonglong, ClassTeacher> teachers;
    while (q.next()) {
        const qlonglong classId = q.integer(2);
        if (!teachers.contains(classId))
            teachers.insert(classId, {q.text(0), q.text(1)});
    }
    return teachers;
}

// A score as SQLite holds it for ordering: a whole number or a real, with its value as a double.
struct RankScore {
    bool isInteger = false;
    qlonglong integer = 0;
    double value = 0;
};

// -1, 0 or 1 as a is below, equal to or above b in SQLite's order of numbers: whole numbers and reals by their exact
// values.
int compareNumbers(const RankScore& a, const RankScore& b) {
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    if (!a.isInteger && !b.isInteger)
        return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    const qlonglong i = a.isInteger ? a.integer : b.integer;
    const double r = a.isInteger ? b.value : a.value;
    int c = 0; // i against r
    if (r < -9223372036854775808.0)
        c = 1;
    else if (r >= 9223372036854775808.0)
        c = -1;
    else if (const qlonglong y = qlonglong(r); i != y)
        c = i < y ? -1 : 1;
    else
        c = double(i) < r ? -1 : double(i) > r ? 1 : 0;
    return a.isInteger ? c : -c;
}

// A taker of the ranking as read: its score, ID and class, and where its own texts begin among the texts read.
struct Taker {
    RankScore score;
    qlonglong id = 0;
    qlonglong classId = 0;
    qsizetype texts = 0;
};

// The places of the takers, highest score first and equal scores by ID, as SQLite orders numbers. A district's
// scores take few distinct values: these are sorted, and the takers placed behind them by a count of each, in the
// order read, which the table's scan gives by ID; takers read in another order are then sorted by ID within each
// score. Only when one value of a double stands for several scores (whole numbers beyond a double's precision) are
// the takers sorted one by one.
std::vector<int> rankedOrder(const QList<Taker>& takers) {
    const int n = int(takers.size());
    std::vector<int> order(n);
    QHash<double, int> groupOf;
    QList<RankScore> groups;
    std::vector<int> groupOfTaker(n);
    bool exact = true;
    bool byId = true;
    for (int i = 0; i < n && exact; ++i) {
        const RankScore& score = takers[i].score;
        auto it = groupOf.constFind(score.value);
        if (it == groupOf.cend()) {
            it = groupOf.insert(score.value, int(groups.size()));
            groups << score;
        } else if (compareNumbers(groups[*it], score) != 0) {
            exact = false;
        }
        groupOfTaker[i] = *it;
        byId = byId && (i == 0 || takers[i - 1].id < takers[i].id);
    }
    auto byIdThenPlace = [&takers](int a, int b) {
        return takers[a].id != takers[b].id ? takers[a].id < takers[b].id : a < b;
    };
    if (!exact) {
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = compareNumbers(takers[a].score, takers[b].score);
            return c != 0 ? c > 0 : byIdThenPlace(a, b);
        });
        return order;
    }
    std::vector<int> ranked(groups.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    std::sort(ranked.begin(), ranked.end(), [&](int a, int b) { return compareNumbers(groups[a], groups[b]) > 0; });
    std::vector<int> start(groups.size() + 1, 0); // by group: where its takers begin
    for (int g : groupOfTaker)
        ++start[g + 1];
    for (int r = 0, at = 0; r < int(ranked.size()); ++r) {
        const int count = start[ranked[r] + 1];
        start[ranked[r] + 1] = at; // for now: where the group's takers begin
        at += count;
    }
    for (int i = 0; i < n; ++i)
        order[start[groupOfTaker[i] + 1]++] = i;
    if (!byId)
        for (int r = 0, from = 0; r < int(ranked.size()); ++r) {
            const int to = start[ranked[r] + 1];
            std::sort(order.begin() + from, order.begin() + to, byIdThenPlace);
            from = to;
        }
    return order;
}

// The takers of a statement selecting ID, ClassID, Name, StudentNo, ExamNumber, the score and the shown scores; only
// those of the wanted classes when given. Their table rows are made once they are in order, so that the rows lie in
// memory in the order the table holds them: a district's ranking is hundreds of megabytes of small blocks, which made
// in the order read would be walked (and at last freed) all over the memory. Until then each taker keeps its own
// three texts in one string of texts, each as its length in two code units (all ones for a null text) and its code
// units, and its score cells as places among the score texts, 1 + shown per taker. On a score kept as text,
// *textScore is set and, when the rows are to be sorted here (wanted or not, the statement unsorted), the read stops
// there.
struct RankedRows {
    QList<Taker> takers;
    QString texts;
    QList<int> scoreCells;
    ScoreTexts scoreTexts;
};
constexpr int kOwnTexts = 3;
constexpr quint32 kNullText = 0xFFFFFFFF;

void appendText(QString& texts, const QString& text) {
    const quint32 length = text.isNull() ? kNullText : quint32(text.size());
    texts += QChar(char16_t(length & 0xFFFF));
    texts += QChar(char16_t(length >> 16));
    texts += text;
}

// The text at *at among texts; *at moves on to the next.
QString takeText(const QString& texts, qsizetype* at) {
    const QChar* p = texts.constData() + *at;
    const quint32 length = quint32(p[0].unicode()) | quint32(p[1].unicode()) << 16;
    *at += 2;
    if (length == kNullText)
        return QString();
    *at += length;
    return QString(p + 2, length);
}

RankedRows readRankedRows(RowReader& q, const QSet<qlonglong>* wanted, bool sortedHere, int shown, bool* textScore,
                          Progress& progress) {
    RankedRows read;
    *textScore = false;
    // The bar shows the rows so far, their number unknown until the end.
    progress.setMaximum(0);
    while (q.next()) {
        const qlonglong classId = q.integer(1);
        if (wanted && !wanted->contains(classId))
            continue;
        Taker t;
        t.id = q.integer(0);
        t.classId = classId;
        t.texts = read.texts.size();
        if (q.isText(5)) {
            *textScore = true;
            if (sortedHere)
                return {};
            t.score.value = scoreValue(q, 5);
        } else {
            t.score.isInteger = q.isInteger(5);
            t.score.integer = q.integer(5);
            t.score.value = q.real(5);
        }
        for (int c = 2; c < 2 + kOwnTexts; ++c)
            appendText(read.texts, q.text(c));
        for (int i = 0; i <= shown; ++i)
            read.scoreCells << read.scoreTexts.cell(q, 5 + i);
        read.takers << t;
        progress.setValue(int(read.takers.size()));
    }
    return read;
}

} // namespace

TotalTable BuildStudentRanking(const QSqlDatabase& data, const RankingSettings& s, Progress& progress) {
    const QString table = QuotedScoreTable(data, s.GradeTableName);
    const QString subject = QuotedScoreColumn(data, s.GradeTableName, s.ChosenSubject);
    QStringList shown;
    QStringList selectShown;
    for (const QString& name : s.DisplaySubjects) {
        if (name.compare(s.ChosenSubject, Qt::CaseInsensitive) == 0 || shown.contains(name, Qt::CaseInsensitive))
            continue;
        shown << name;
        selectShown << QuotedScoreColumn(data, s.GradeTableName, name);
    }

    TotalTable result;
    result.addIntegerColumn("名次");
    result.addTextColumn("姓名", 12);
    result.addTextColumn("学号", 15);
    result.addTextColumn("考号", 15);
    result.addTextColumn("班级", 30);
    result.addTextColumn("任课教师", 15);
    result.addTextColumn(s.ChosenSubject, 10);
    for (const QString& name : shown)
        result.addTextColumn(name, 10);
    result.addIntegerColumn("班级名次");

    const QString classIds = ClassIdList(data, s.UnitCodes);
    const QHash<qlonglong, ClassTeacher> teachers = classTeachers(data, s.ExamId, s.SubjectId);

    QList<qlonglong> classList;
    for (const QString& id : classIds.split(',', Qt::SkipEmptyParts))
        classList << id.toLongLong();
    QString columns = "ID, ClassID, Name, StudentNo, ExamNumber, " + subject;
    for (const QString& c : selectShown)
        columns += ", " + c;

    // The takers are read in table order with the cells they show, and sorted here: highest score first, equal
    // scores by ID, as SQLite orders numbers. Sorting the wide rows in the statement would have SQLite write them
    // to temporary files for a large district. A score kept as text would take SQLite's order of texts: such a
    // subject is read sorted by the statement instead.
    RankedRows read;
    bool textScores = false;
    {
        QVariantList values;
        bool readAll = false;
        const QString where = ClassStateCondition(data, classList, s.StudentStateList, &values, &readAll);
        const QSet<qlonglong> wanted(classList.begin(), classList.end());
        RowReader q(data,
                    "Select " + columns + " From " + table + " Where " + where + " and " + subject + " is not null",
                    values);
        read = readRankedRows(q, readAll ? &wanted : nullptr, true, int(shown.size()), &textScores, progress);
    }
    if (textScores) {
        QVariantList values;
        const QString classes = BoundIdList(classIds, &values);
        const QString states = BoundIdList(s.StudentStateList, &values);
        RowReader q(data,
                    "Select " + columns + " From " + table + " Where ClassID IN (" + classes + ") and State IN (" +
                        states + ") and " + subject + " is not null ORDER BY " + subject + " DESC, ID",
                    values);
        read = readRankedRows(q, nullptr, false, int(shown.size()), &textScores, progress);
    }
    // A statement that sorted the takers gave them in their order.
    std::vector<int> order;
    if (textScores) {
        order.resize(read.takers.size());
        std::iota(order.begin(), order.end(), 0);
    } else {
        order = rankedOrder(read.takers);
    }

    struct ClassState {
        int seen = 0;
        int rank = 0;
        double previous = 0;
    };
    QHash<qlonglong, ClassState> classRanks;
    int position = 0;
    int rank = 0;
    double previous = 0;
    // The takers and their texts are visited in ranked order, all over the memory they were read into: each is asked
    // for some places ahead, so that the wait for memory overlaps the work on the rows between.
    constexpr int kAhead = 8;
    const int cellsPerTaker = 1 + int(shown.size());
    const Taker* takers = read.takers.constData();
    const int* scoreCells = read.scoreCells.constData();
    const int count = int(order.size());
    for (int k = 0; k < count; ++k) {
        if (k + 2 * kAhead < count) {
            __builtin_prefetch(takers + order[k + 2 * kAhead]);
            __builtin_prefetch(scoreCells + qsizetype(order[k + 2 * kAhead]) * cellsPerTaker);
        }
        if (k + kAhead < count)
            __builtin_prefetch(read.texts.constData() + takers[order[k + kAhead]].texts);
        const int place = order[k];
        const Taker& t = takers[place];
        ++position;
        const double score = t.score.value;
        if (position == 1 || score != previous)
            rank = s.RankSkipMode ? position : rank + 1;
        previous = score;
        ClassState& inClass = classRanks[t.classId];
        ++inClass.seen;
        if (inClass.seen == 1 || score != inClass.previous)
            inClass.rank = s.RankSkipMode ? inClass.seen : inClass.rank + 1;
        inClass.previous = score;

        const auto teacher = teachers.constFind(t.classId);
        const bool taught = teacher != teachers.cend();
        QVariantList cells;
        cells.reserve(7 + cellsPerTaker);
        cells << rank;
        qsizetype at = t.texts;
        for (int i = 0; i < kOwnTexts; ++i)
            cells << takeText(read.texts, &at);
        cells << (taught ? teacher->className : QString()) << (taught ? teacher->teacherName : QString());
        for (int i = 0; i < cellsPerTaker; ++i)
            cells << read.scoreTexts.text(scoreCells[qsizetype(place) * cellsPerTaker + i]);
        cells << inClass.rank;
        result.appendRow(cells);
    }
    progress.setMaximum(position);
    progress.setValue(position);
    return result;
}

} // namespace gradestats

namespace gradestats {

namespace {

// The mean of scores, 0 without any.
double meanOf(const QList<double>& scores) {
    double sum = 0;
    for (double x : scores)
        sum += x;
    return scores.isEmpty() ? 0 : sum / double(scores.size());
}

// A chosen unit as the builders that go unit by unit see it.
struct ChosenUnit {
    QString id; // "0" when the code has no unit
    bool isClass = false;
    QString parent;
    QList<qlonglong> classes;       // the classes under the unit
    QList<qlonglong> parentClasses; // for a class: the classes under its parent, which its standard score uses
};

// The chosen units with their classes, found in the class structure read once, and every class whose scores the
// kind reads.
struct ChosenUnits {
    ChosenUnits(const QSqlDatabase& data, const QStringList& unitCodes, bool withParents) {
        const UnitIndex index(data);
        QHash<QString, QList<qlonglong>> underParent;
        QList<QList<qlonglong>> lists;
        for (const QString& code : unitCodes) {
            ChosenUnit unit;
            unit.id = index.unitId(code);
            unit.isClass = index.unitParent(unit.id, &unit.parent);
            unit.classes = index.classesUnder(code);
            lists << unit.classes;
            if (withParents && unit.isClass) {
                if (!underParent.contains(unit.parent))
                    underParent.insert(unit.parent, index.classesUnder(unit.parent));
                unit.parentClasses = underParent.value(unit.parent);
                lists << unit.parentClasses;
            }
            units << unit;
        }
        allClasses = ClassUnion(lists);
    }
    QList<ChosenUnit> units;
    QList<qlonglong> allClasses;
};

// The band counts, then 最高分 and 最低分 ("0.00" without scores), of a list of scores.
QVariantList bandCells(const QList<double>& scores, const QList<ScoreBand>& bands) {
    QVariantList cells;
    for (const ScoreBand& band : bands)
        cells << int(
            std::count_if(scores.begin(), scores.end(), [&](double x) { return x >= band.lower && x <= band.upper; }));
    if (scores.isEmpty())
        return cells << QStringLiteral("0.00") << QStringLiteral("0.00");
    const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
    return cells << stats::formatFixed(*high, 2) << stats::formatFixed(*low, 2);
}

// The row's first cells followed by the counts, rates, mean, deviation, highest, lowest and total of indicators, as
// the statistics print them.
QVariantList indicatorCells(QVariantList row, const SubjectIndicators& r, bool withStandardScore, float standard) {
    row.reserve(row.size() + 2 * std::size(r.counts) + 7);
    for (int count : r.counts)
        row << count;
    for (int count : r.counts)
        row << stats::formatQuotient(count * 100.0, r.takers, 2);
    row << stats::formatFixed(r.mean, 2) << stats::formatFixed(r.deviation, 2);
    if (withStandardScore)
        row << stats::formatFixed(standard, 3);
    return row << stats::formatFixed(r.max, 2) << stats::formatFixed(r.min, 2) << stats::formatFixed(r.sum, 2)
               << r.takers;
}

} // namespace

SubjectIndicators IndicatorsOf(const QList<double>& scores, const SubjectLines& lines) {
    SubjectIndicators r;
    for (int i = 0; i < scores.size(); ++i) {
        const double x = scores[i];
        r.sum += x;
        r.max = i == 0 ? x : std::max(r.max, x);
        r.min = i == 0 ? x : std::min(r.min, x);
        for (int k = 0; k < 4; ++k)
            r.counts[k] += x >= lines.points[k] ? 1 : 0;
        r.counts[4] += x <= lines.points[4] ? 1 : 0;
    }
    r.takers = int(scores.size());
    if (r.takers == 0)
        return r;
    r.mean = float(r.sum / r.takers);
    float squares = 0;
    for (double x : scores)
        squares = float(squares + (x - double(r.mean)) * (x - double(r.mean)));
    r.deviation = float(std::sqrt(double(squares) / r.takers));
    return r;
}

TotalTable BuildClassIndicators(const QSqlDatabase& data, const ClassIndicatorSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("单位/班级", 50);
    result.addTextColumn("班主任", 12);
    result.addTextColumn("任课教师", 12);
    for (const char* name : {"优秀(人)", "优良(人)", "中等(人)", "及格(人)", "差分(人)"})
        result.addIntegerColumn(QString::fromUtf8(name));
    for (const char* name : {"优秀率(%)", "优良率(%)", "中等率(%)", "及格率(%)", "差分率(%)", "平均分", "标准差"})
        result.addTextColumn(QString::fromUtf8(name), 10);
    result.addTextColumn("标准分", 11);
    result.addTextColumn("最高分", 10);
    result.addTextColumn("最低分", 10);
    result.addTextColumn("总分", 12);
    result.addIntegerColumn("参考人数");

    const ChosenUnits units(data, s.UnitCodes, true);
    const ClassScores scores(data, s.GradeTableName, {s.Subject}, units.allClasses, s.StudentStateList);
    const TeacherIndex heads(data, s.ExamId, "-1");
    const TeacherIndex teachers(data, s.ExamId, s.SubjectId);
    QHash<QString, float> references; // by parent: the mean of all its classes
    progress.setMaximum(int(units.units.size()));
    for (int u = 0; u < units.units.size(); ++u) {
        const ChosenUnit& unit = units.units[u];
        float reference = 0;
        if (unit.isClass) {
            if (!references.contains(unit.parent))
                references.insert(unit.parent, float(meanOf(scores.scores(unit.parentClasses, 0))));
            reference = references.value(unit.parent);
        }
        const SubjectIndicators r = IndicatorsOf(scores.scores(unit.classes, 0), s.Lines);
        QVariantList row{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u], heads.name(unit.id),
                         unit.isClass ? teachers.name(unit.id) : QString()};
        float standard = 0;
        if (unit.isClass && r.takers > 0 && r.deviation != 0)
            standard = (r.mean - reference) / r.deviation;
        result.appendRow(indicatorCells(std::move(row), r, true, standard));
        progress.setValue(u + 1);
    }
    return result;
}

} // namespace gradestats

namespace gradestats {

QString BandCaption(const ScoreBand& band) {
    return QStringLiteral("%1分～%2分(人)").arg(band.lower).arg(band.upper);
}

TotalTable BuildSubjectBands(const QSqlDatabase& data, const SubjectBandSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("科目", 50);
    for (const ScoreBand& band : s.Bands)
        result.addIntegerColumn(BandCaption(band));
    result.addTextColumn("最高分", 10);
    result.addTextColumn("最低分", 10);
    const QList<qlonglong> classes = ChosenUnits(data, s.UnitCodes, false).allClasses;
    const ClassScores all(data, s.GradeTableName, s.Subjects, classes, s.StudentStateList);
    progress.setMaximum(int(s.Subjects.size()));
    for (int i = 0; i < s.Subjects.size(); ++i) {
        const QList<double> scores = all.scores(classes, i);
        result.appendRow(QVariantList{s.Subjects[i]} + bandCells(scores, s.Bands));
        progress.setValue(i + 1);
    }
    return result;
}

TotalTable BuildSubjectIndicators(const QSqlDatabase& data, const SubjectIndicatorSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("科目", 50);
    for (const char* name : {"优秀(人)", "优良(人)", "中等(人)", "及格(人)", "差分(人)"})
        result.addIntegerColumn(QString::fromUtf8(name));
    for (const char* name : {"优秀率(%)", "优良率(%)", "中等率(%)", "及格率(%)", "差分率(%)", "平均分", "标准差",
                             "最高分", "最低分", "总分"})
        result.addTextColumn(QString::fromUtf8(name), 10);
    result.addIntegerColumn("参考人数");
    const QList<qlonglong> classes = ChosenUnits(data, s.UnitCodes, false).allClasses;
    const ClassScores all(data, s.GradeTableName, s.Subjects, classes, s.StudentStateList);
    progress.setMaximum(int(s.Subjects.size()));
    for (int i = 0; i < s.Subjects.size(); ++i) {
        const SubjectIndicators r = IndicatorsOf(all.scores(classes, i), s.Lines.value(i));
        result.appendRow(indicatorCells({s.Subjects[i]}, r, false, 0));
        progress.setValue(i + 1);
    }
    return result;
}

TotalTable BuildClassBands(const QSqlDatabase& data, const ClassBandSettings& s, Progress& progress) {
    TotalTable result;
    result.addTextColumn("单位/班级", 50);
    result.addTextColumn("班主任", 12);
    result.addTextColumn("任课教师", 12);
    for (const ScoreBand& band : s.Bands)
        result.addIntegerColumn(BandCaption(band));
    result.addTextColumn("最高分", 10);
    result.addTextColumn("最低分", 10);
    result.addIntegerColumn("参考人数");
    const ChosenUnits units(data, s.UnitCodes, false);
    const ClassScores all(data, s.GradeTableName, {s.ChosenSubject}, units.allClasses, s.StudentStateList);
    const TeacherIndex heads(data, s.ExamId, "-1");
    const TeacherIndex teachers(data, s.ExamId, s.SubjectId);
    progress.setMaximum(int(s.UnitCodes.size()));
    for (int u = 0; u < s.UnitCodes.size(); ++u) {
        const ChosenUnit& unit = units.units[u];
        const QList<double> scores = all.scores(unit.classes, 0);
        QVariantList row{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u], heads.name(unit.id),
                         teachers.name(unit.id)};
        result.appendRow(row + bandCells(scores, s.Bands) + QVariantList{int(scores.size())});
        progress.setValue(u + 1);
    }
    return result;
}

} // namespace gradestats

namespace gradestats {

QString MarkedSubjectPrefix(const QList<AnalysedSubject>& analysed) {
    QStringList names;
    for (const AnalysedSubject& a : analysed)
        if (a.marked)
            names << a.name;
    const QString prefix = names.join('/');
    if (gb2312::byteLength(prefix) > 18)
        return gb2312::leftBytes(prefix, 15) + QStringLiteral("...");
    return prefix;
}

TotalTable BuildComprehensiveAnalysis(const QSqlDatabase& data, const ComprehensiveSettings& s, Progress& progress) {
    // The columns read: the listed subjects, then analysed ones not among them.
    QStringList subjects;
    for (const QString& name : s.ListedSubjects)
        if (!subjects.contains(name, Qt::CaseInsensitive))
            subjects << name;
    for (const AnalysedSubject& a : s.Analysed)
        if (!subjects.contains(a.name, Qt::CaseInsensitive))
            subjects << a.name;
    auto columnOf = [&](const QString& name) {
        for (int c = 0; c < subjects.size(); ++c)
            if (subjects[c].compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };

    const QString prefix = MarkedSubjectPrefix(s.Analysed);
    TotalTable result;
    result.addTextColumn("单位/班级", 50);
    result.addTextColumn("班主任", 12);
    result.addTextColumn("单位平均分", 10);
    for (const AnalysedSubject& a : s.Analysed) {
        result.addTextColumn(a.name + "平均分", 10);
        result.addTextColumn(a.name + "标准差", 10);
        result.addTextColumn(a.name + "标准分", 11);
    }
    for (const char* name : {"均及格(人)", "均不及格(人)", "均优秀(人)", "均优良(人)", "均中等(人)"})
        result.addIntegerColumn(prefix + QString::fromUtf8(name));

    const ChosenUnits units(data, s.UnitCodes, true);
    const ClassScores all(data, s.GradeTableName, subjects, units.allClasses, s.StudentStateList);
    const TeacherIndex heads(data, s.ExamId, "-1");
    QHash<QString, QList<float>> references; // by parent: the mean of each analysed subject over all its classes
    progress.setMaximum(int(s.UnitCodes.size()));
    for (int u = 0; u < s.UnitCodes.size(); ++u) {
        const ChosenUnit& unit = units.units[u];
        if (unit.isClass && !references.contains(unit.parent)) {
            QList<float> means;
            for (const AnalysedSubject& a : s.Analysed)
                means << float(meanOf(all.scores(unit.parentClasses, columnOf(a.name))));
            references.insert(unit.parent, means);
        }
        const QList<float> reference = unit.isClass ? references.value(unit.parent) : QList<float>();

        // The unit's rows, a missing score as NaN.
        QList<const double*> rows;
        all.forEachRow(unit.classes, [&rows](const double* row) { rows << row; });

        QVariantList cells{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u], heads.name(unit.id)};
        // The sum and number of the scores of a column.
        auto sumOf = [&rows](int c, int* n) {
            double sum = 0;
            *n = 0;
            for (const double* row : rows)
                if (!std::isnan(row[c])) {
                    sum += row[c];
                    ++*n;
                }
            return sum;
        };
        float total = 0;
        int count = 0;
        for (const QString& name : s.ListedSubjects) {
            int n = 0;
            total = float(total + sumOf(columnOf(name), &n));
            count += n;
        }
        cells << (count == 0 ? QStringLiteral("0.00") : stats::formatFixed(float(total / float(count)), 2));

        for (int j = 0; j < s.Analysed.size(); ++j) {
            const int c = columnOf(s.Analysed[j].name);
            int n = 0;
            const double sum = sumOf(c, &n);
            const float mean = n == 0 ? 0.0f : float(float(sum) / float(n));
            float squares = 0;
            for (const double* row : rows)
                if (!std::isnan(row[c]))
                    squares = float(squares + (row[c] - double(mean)) * (row[c] - double(mean)));
            const float deviation = n == 0 ? 0.0f : float(std::sqrt(double(squares) / n));
            float standard = 0;
            if (unit.isClass && n > 0 && deviation != 0)
                standard = (mean - reference.value(j)) / deviation;
            cells << stats::formatFixed(mean, 2) << stats::formatFixed(deviation, 2) << stats::formatFixed(standard, 3);
        }

        // The students at a line in every marked subject; a missing score meets no condition.
        int counts[5] = {};
        for (const double* row : rows) {
            bool every[5] = {true, true, true, true, true};
            bool anyMarked = false;
            for (const AnalysedSubject& a : s.Analysed) {
                if (!a.marked)
                    continue;
                anyMarked = true;
                const double x = row[columnOf(a.name)];
                const bool taken = !std::isnan(x);
                const double* p = a.lines.points;
                every[0] = every[0] && taken && x >= p[3];
                every[1] = every[1] && taken && x < p[3];
                every[2] = every[2] && taken && x >= p[0];
                every[3] = every[3] && taken && x >= p[1];
                every[4] = every[4] && taken && x >= p[2];
            }
            for (int k = 0; k < 5; ++k)
                counts[k] += anyMarked && every[k] ? 1 : 0;
        }
        for (int k : counts)
            cells << k;
        result.appendRow(cells);
        progress.setValue(u + 1);
    }
    return result;
}

} // namespace gradestats
