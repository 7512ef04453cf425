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
#include <optional>

namespace gradestats {

QString ScoreText(const QVariant& value) {
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty())
        return QStringLiteral("0.00");
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? stats::formatFixed(number, 2) : text;
}

namespace {

struct ClassTeacher {
    QString className;
    QString teacherName;
};

// The class name and subject teacher of each class of the list that has a teacher row for the subject.
QHash<qlonglong, ClassTeacher> classTeachers(const QSqlDatabase& data, const QString& classIds, const QString& examId,
                                             const QString& subjectId) {
    QVariantList values;
    const QString classes = BoundIdList(classIds, &values);
    values << examId << subjectId;
    QSqlQuery q = db::runList(data,
                              "Select C.UnitCode_c, T.TeacherName, T.ClassID From XClassStru As C INNER JOIN CTeachers "
                              "As T ON C.ID=T.ClassID Where T.ClassID In (" +
                                  classes + ") And T.ExamID=? And T.SubjectID=? Order By T.ID",
                              values);
    QHash<qlonglong, ClassTeacher> teachers;
    while (q.next())
        if (!teachers.contains(q.value(2).toLongLong()))
            teachers.insert(q.value(2).toLongLong(), {q.value(0).toString(), q.value(1).toString()});
    return teachers;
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
    const QHash<qlonglong, ClassTeacher> teachers = classTeachers(data, classIds, s.ExamId, s.SubjectId);

    QVariantList values;
    const QString classes = BoundIdList(classIds, &values);
    const QString states = BoundIdList(s.StudentStateList, &values);
    QString columns = "ClassID, Name, StudentNo, ExamNumber, " + subject;
    for (const QString& c : selectShown)
        columns += ", " + c;
    QSqlQuery q =
        db::runList(data,
                    "Select " + columns + " From " + table + " Where ClassID IN (" + classes + ") and State IN (" +
                        states + ") and " + subject + " is not null ORDER BY " + subject + " DESC, ID",
                    values);
    struct ClassState {
        int seen = 0;
        int rank = 0;
        double previous = 0;
    };
    QHash<qlonglong, ClassState> classRanks;
    QList<QVariantList> rows;
    int position = 0;
    int rank = 0;
    double previous = 0;
    while (q.next()) {
        ++position;
        const double score = q.value(4).toDouble();
        const qlonglong classId = q.value(0).toLongLong();
        if (position == 1 || score != previous)
            rank = s.RankSkipMode ? position : rank + 1;
        previous = score;
        ClassState& inClass = classRanks[classId];
        ++inClass.seen;
        if (inClass.seen == 1 || score != inClass.previous)
            inClass.rank = s.RankSkipMode ? inClass.seen : inClass.rank + 1;
        inClass.previous = score;

        const ClassTeacher teacher = teachers.value(classId);
        QVariantList row{rank,
                         q.value(1).toString(),
                         q.value(2).toString(),
                         q.value(3).toString(),
                         teacher.className,
                         teacher.teacherName,
                         ScoreText(q.value(4))};
        for (int i = 0; i < shown.size(); ++i)
            row << ScoreText(q.value(5 + i));
        row << inClass.rank;
        rows << row;
    }
    progress.setMaximum(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        result.appendRow(rows[i]);
        progress.setValue(i + 1);
    }
    return result;
}

} // namespace gradestats

namespace gradestats {

namespace {

// The takers' scores of one subject over a class list with the states.
QList<double> takerScores(const QSqlDatabase& data, const QString& gradeTableName, const QString& subject,
                          const QString& classIds, const QString& stateList) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    const QString column = QuotedScoreColumn(data, gradeTableName, subject);
    QVariantList values;
    const QString classes = BoundIdList(classIds, &values);
    const QString states = BoundIdList(stateList, &values);
    QSqlQuery q = db::runList(data,
                              "Select " + column + " From " + table + " Where ClassID IN (" + classes +
                                  ") and State IN (" + states + ") and (" + column + " is not null)",
                              values);
    QList<double> scores;
    while (q.next())
        scores << q.value(0).toDouble();
    return scores;
}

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

// The rates, mean, deviation, highest, lowest and total of indicators, as the statistics print them.
QVariantList indicatorCells(const SubjectIndicators& r, bool withStandardScore, float standard) {
    QVariantList row;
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

SubjectLines LinesOfSubject(const QSqlDatabase& data, const QString& subjectId) {
    SubjectLines lines;
    QSqlQuery q = db::run(data,
                          "Select ExcellencePoint, GoodPoint, MiddlingPoint, PassPoint, FailPoint From CSubjects "
                          "Where ID=:ID",
                          {{"ID", subjectId}});
    if (q.next())
        for (int i = 0; i < 5; ++i)
            lines.points[i] = q.value(i).toDouble();
    return lines;
}

SubjectIndicators ComputeIndicators(const QSqlDatabase& data, const QString& gradeTableName, const QString& subject,
                                    const QString& classIds, const QString& stateList, const SubjectLines& lines) {
    const QList<double> scores = takerScores(data, gradeTableName, subject, classIds, stateList);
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
    QuotedScoreColumn(data, s.GradeTableName, s.Subject); // a missing table or subject fails before any row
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

    progress.setMaximum(int(s.UnitCodes.size()));
    QString referenceParent;
    float reference = 0;
    bool haveReference = false;
    for (int u = 0; u < s.UnitCodes.size(); ++u) {
        const QString unitId = GetUnitId(data, s.UnitCodes[u]);
        QString parent;
        const bool isClass = GetUnitParent(data, unitId, &parent);
        if (isClass && (!haveReference || parent.compare(referenceParent, Qt::CaseInsensitive) != 0)) {
            reference = float(UnitSubjectAverage(data, s.GradeTableName, parent, s.Subject, s.StudentStateList));
            referenceParent = parent;
            haveReference = true;
        }
        const SubjectIndicators r = ComputeIndicators(data, s.GradeTableName, s.Subject,
                                                      ClassIdList(data, {s.UnitCodes[u]}), s.StudentStateList, s.Lines);
        QVariantList row{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u],
                         GetTeacherName(data, s.ExamId, unitId, "-1"),
                         isClass ? GetTeacherName(data, s.ExamId, unitId, s.SubjectId) : QString()};
        float standard = 0;
        if (isClass && r.takers > 0 && r.deviation != 0)
            standard = (r.mean - reference) / r.deviation;
        result.appendRow(row + indicatorCells(r, true, standard));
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
    const QString classIds = ClassIdList(data, s.UnitCodes);
    progress.setMaximum(int(s.Subjects.size()));
    for (int i = 0; i < s.Subjects.size(); ++i) {
        const QList<double> scores = takerScores(data, s.GradeTableName, s.Subjects[i], classIds, s.StudentStateList);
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
    const QString classIds = ClassIdList(data, s.UnitCodes);
    progress.setMaximum(int(s.Subjects.size()));
    for (int i = 0; i < s.Subjects.size(); ++i) {
        const SubjectIndicators r =
            ComputeIndicators(data, s.GradeTableName, s.Subjects[i], classIds, s.StudentStateList, s.Lines.value(i));
        result.appendRow(QVariantList{s.Subjects[i]} + indicatorCells(r, false, 0));
        progress.setValue(i + 1);
    }
    return result;
}

TotalTable BuildClassBands(const QSqlDatabase& data, const ClassBandSettings& s, Progress& progress) {
    QuotedScoreColumn(data, s.GradeTableName, s.ChosenSubject);
    TotalTable result;
    result.addTextColumn("单位/班级", 50);
    result.addTextColumn("班主任", 12);
    result.addTextColumn("任课教师", 12);
    for (const ScoreBand& band : s.Bands)
        result.addIntegerColumn(BandCaption(band));
    result.addTextColumn("最高分", 10);
    result.addTextColumn("最低分", 10);
    result.addIntegerColumn("参考人数");
    progress.setMaximum(int(s.UnitCodes.size()));
    for (int u = 0; u < s.UnitCodes.size(); ++u) {
        const QString unitId = GetUnitId(data, s.UnitCodes[u]);
        const QList<double> scores = takerScores(data, s.GradeTableName, s.ChosenSubject,
                                                 ClassIdList(data, {s.UnitCodes[u]}), s.StudentStateList);
        QVariantList row{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u],
                         GetTeacherName(data, s.ExamId, unitId, "-1"),
                         GetTeacherName(data, s.ExamId, unitId, s.SubjectId)};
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
    const QString table = QuotedScoreTable(data, s.GradeTableName);
    // The columns read: the listed subjects, then analysed ones not among them.
    QStringList subjects;
    for (const QString& name : s.ListedSubjects)
        if (!subjects.contains(name, Qt::CaseInsensitive))
            subjects << name;
    for (const AnalysedSubject& a : s.Analysed)
        if (!subjects.contains(a.name, Qt::CaseInsensitive))
            subjects << a.name;
    QStringList columns;
    for (const QString& name : subjects)
        columns << QuotedScoreColumn(data, s.GradeTableName, name);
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

    progress.setMaximum(int(s.UnitCodes.size()));
    QString referenceParent;
    bool haveReference = false;
    QList<float> references;
    for (int u = 0; u < s.UnitCodes.size(); ++u) {
        const QString unitId = GetUnitId(data, s.UnitCodes[u]);
        QString parent;
        const bool isClass = GetUnitParent(data, unitId, &parent);
        if (isClass && (!haveReference || parent.compare(referenceParent, Qt::CaseInsensitive) != 0)) {
            references.clear();
            for (const AnalysedSubject& a : s.Analysed)
                references << float(UnitSubjectAverage(data, s.GradeTableName, parent, a.name, s.StudentStateList));
            referenceParent = parent;
            haveReference = true;
        }

        // The unit's rows: every score read once.
        QVariantList values;
        const QString classes = BoundIdList(ClassIdList(data, {s.UnitCodes[u]}), &values);
        const QString states = BoundIdList(s.StudentStateList, &values);
        QSqlQuery q =
            db::runList(data,
                        "Select " + (columns.isEmpty() ? QStringLiteral("ID") : columns.join(", ")) + " From " + table +
                            " Where ClassID IN (" + classes + ") and State IN (" + states + ")",
                        values);
        QList<QList<std::optional<double>>> rows;
        while (q.next()) {
            QList<std::optional<double>> row;
            for (int c = 0; c < subjects.size(); ++c)
                row << (q.value(c).isNull() ? std::nullopt : std::optional<double>(q.value(c).toDouble()));
            rows << row;
        }

        QVariantList cells{u < s.UnitNames.size() ? s.UnitNames[u] : s.UnitCodes[u],
                           GetTeacherName(data, s.ExamId, unitId, "-1")};
        // The sum and number of the scores of a column.
        auto sumOf = [&rows](int c, int* n) {
            double sum = 0;
            *n = 0;
            for (const auto& row : rows)
                if (row[c]) {
                    sum += *row[c];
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
            for (const auto& row : rows)
                if (row[c])
                    squares = float(squares + (*row[c] - double(mean)) * (*row[c] - double(mean)));
            const float deviation = n == 0 ? 0.0f : float(std::sqrt(double(squares) / n));
            float standard = 0;
            if (isClass && n > 0 && deviation != 0)
                standard = (mean - references.value(j)) / deviation;
            cells << stats::formatFixed(mean, 2) << stats::formatFixed(deviation, 2) << stats::formatFixed(standard, 3);
        }

        // The students at a line in every marked subject; a missing score meets no condition.
        int counts[5] = {};
        for (const auto& row : rows) {
            bool all[5] = {true, true, true, true, true};
            bool anyMarked = false;
            for (const AnalysedSubject& a : s.Analysed) {
                if (!a.marked)
                    continue;
                anyMarked = true;
                const std::optional<double> x = row[columnOf(a.name)];
                const double* p = a.lines.points;
                all[0] = all[0] && x && *x >= p[3];
                all[1] = all[1] && x && *x < p[3];
                all[2] = all[2] && x && *x >= p[0];
                all[3] = all[3] && x && *x >= p[1];
                all[4] = all[4] && x && *x >= p[2];
            }
            for (int k = 0; k < 5; ++k)
                counts[k] += anyMarked && all[k] ? 1 : 0;
        }
        for (int k : counts)
            cells << k;
        result.appendRow(cells);
        progress.setValue(u + 1);
    }
    return result;
}

} // namespace gradestats
