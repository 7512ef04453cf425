/*
 * Builds a whole sample district on one connection inside one transaction. layOut empties the
 * structure, rules and student tables and writes the education office, schools, grades, classes
 * and students, each student numbered through one StudentNumberBatch. History then replays
 * movements, rewards and punishments through movement::runMovement, with the inputs the windows
 * would give. When size.grades is set, a subject template, a sixth-grade exam with entered and
 * computed scores, and a sign-up register follow. One seeded QRandomGenerator is passed to every
 * step, and the Layout vectors link schools, classes and pupils by index.
 */
#include "setup/DistrictGenerator.h"

#include "common/dbtools/DProcessInfo.h"
#include "common/setup/InstallSetup.h"
#include "grades/ExamStore.h"
#include "grades/SignStore.h"
#include "grades/SubjectStore.h"
#include "markkeep/base/GradeTables.h"
#include "movements/MovementRecords.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "rollkeep/base/StudentNumbers.h"
#include "rollkeep/base/UnitStructure.h"

#include <QDate>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace {

using movement::AttributeValue;
using movement::MovementRecord;
using movement::MovementStudent;

// Names are a random surname followed by a random given name.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵",
                                 "吴", "周", "徐", "孙", "马", "朱", "胡"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊",   "军", "洋", "勇",   "艳",   "杰",
                              "娟", "涛", "明", "超", "霞", "平", "刚", "桂英", "浩", "宇", "欣怡", "子涵", "梓轩"};
// Schools outside the district that students go to or come from.
const char* const kOutsideSchools[] = {"市实验小学", "外县第一小学", "外县第二小学", "市育才小学"};

// Every school gets this many grades, and every unit is given this length of schooling.
constexpr int kGrades = 6;
constexpr int kCourseYears = 6;
// Students of one run: as many as a user would choose in the list at once.
constexpr int kRunSize = 25;
// The history reaches back this many days.
constexpr int kHistoryDays = 730;

// Runs a prepared statement with the values bound to it. Throws DbError.
void exec(QSqlQuery& q, const QVariantList& values) {
    // Values bind by position, so their count and order must match the placeholders of the
    // prepared statement.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DbError(db::errorText(q.lastError()));
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString dateText(const QDate& d) {
    return d.toString("yyyy-MM-dd");
}

// school and grade index layout.schools and that school's per-grade class lists; id is the
// XClassStru row ID.
struct Class {
    int id = 0;
    QString name;
    QDate start;
    QDate over;
    int school = 0;
    int grade = 0;
};

// classIndex indexes layout.classes; id is the XStudents row ID once inserted.
struct Pupil {
    int id = 0;
    QString name;
    QString number;
    QString sex;
    int classIndex = 0;
};

struct School {
    QString code;
    QString name;
    std::vector<std::vector<int>> classes; // per grade, indexes into the district's classes
    std::vector<int> pupils;               // indexes into the district's pupils
};

struct Layout {
    std::vector<School> schools;
    std::vector<Class> classes;
    std::vector<Pupil> pupils;
};

// n spread over parts: the first n % parts get one more.
int share(int n, int parts, int index) {
    // Example: 10 over 3 parts gives 4, 3, 3; the parts always add up to n.
    return n / parts + (index < n % parts ? 1 : 0);
}

QString someName(QRandomGenerator& rng) {
    return text(kSurnames[rng.bounded(int(std::size(kSurnames)))]) + text(kGiven[rng.bounded(int(std::size(kGiven)))]);
}

// The first day of the school year running on today.
QDate schoolYearStart(const QDate& today) {
    // From September on the year began this calendar year; before it, last year.
    return QDate(today.month() >= 9 ? today.year() : today.year() - 1, 9, 1);
}

// Lays out the units, their number rules and the students, each student with a number from the class's rules.
Layout layOut(const QSqlDatabase& data, const DistrictSize& size, const QDate& today, QRandomGenerator& rng) {
    Layout layout;
    // The three tables are emptied outright, so a second run replaces the first district.
    db::run(data, "DELETE FROM XClassStru");
    db::run(data, "DELETE FROM XStudentNoRole");
    db::run(data, "DELETE FROM XStudents");
    QSqlQuery unit(data);
    unit.prepare("INSERT INTO XClassStru (UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind, ClassStartDate, "
                 "LengthOfSchooling, OverDate) VALUES (?,?,?,?,?,?,?,?)");
    const auto addUnit = [&](const QString& code, const QString& parent, const QString& name, int level, int kind,
                             const QDate& start) {
        exec(unit, {code, parent, name, level, kind, dateText(start), kCourseYears,
                    dateText(graduationDate(start, kCourseYears))});
        return unit.lastInsertId().toInt();
    };
    QSqlQuery rule(data);
    rule.prepare("INSERT INTO XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
                 "VALUES (?,?,?,?,?,?)");
    QSqlQuery student(data);
    student.prepare("INSERT INTO XStudents (StudentNo, Name, Sex, BornDate, Folk, NativePlace, PoliticsInfo, "
                    "HouseholderName, HomeAddress, Tel, InSchoolDate, InSchoolKind, ClassID, StudentKind, State) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Without a configured on-roll state no student could be given a state, so the run stops here.
    const int onRoll = GetStateIdByName(data, "RJ");
    if (onRoll == -1)
        throw DbError(QString::fromUtf8(movement::kStateNotConfigured));

    const QDate yearStart = schoolYearStart(today);
    const QString topCode = "01";
    // The top unit has parent code "0", level 1 and kind -2, unit_kind::Top.
    addUnit(topCode, "0", text("教育局"), 1, -2, yearStart);
    const int schools = qMax(1, size.schools);
    // The suffix width is that of the highest index, so all siblings share one width. For 12
    // schools "11" has two digits, and the schools are coded "0100" to "0111".
    const int schoolWidth = QString::number(schools - 1).size();
    // perClass is at least 1, so the class count below never divides by zero; negative students
    // count as none.
    const int perClass = qMax(1, size.perClass);
    const int students = qMax(0, size.students);
    // Each number from the batch is written with its student before the next is asked for, on this
    // same connection, as StudentNumberBatch requires.
    StudentNumberBatch numbers(data);
    for (int s = 0; s < schools; ++s) {
        School& school = layout.schools.emplace_back();
        school.code = topCode + QString::number(s).rightJustified(schoolWidth, '0');
        school.name = QString("第%1小学").arg(s + 1);
        school.classes.resize(kGrades);
        addUnit(school.code, topCode, school.name, 2, -1, yearStart);
        const int schoolStudents = share(students, schools, s);
        for (int g = 0; g < kGrades; ++g) {
            // A single digit is enough because kGrades is 6.
            const QString gradeCode = school.code + QString::number(g);
            // Grade g opened g years before this school year, so the first grade opens this year.
            const QDate start = yearStart.addYears(-g);
            addUnit(gradeCode, school.code, QString("%1年级").arg(g + 1), 3, 0, start);
            const int gradeStudents = share(schoolStudents, kGrades, g);
            // Rounds up, with at least one class even for a grade with no students. For 23
            // students at 10 a class there are 3 classes, holding 8, 8 and 7.
            const int classCount = qMax(1, (gradeStudents + perClass - 1) / perClass);
            const int classWidth = QString::number(classCount - 1).size();
            for (int c = 0; c < classCount; ++c) {
                Class made;
                made.name = QString("%1年级(%2)班").arg(g + 1).arg(c + 1);
                made.id = addUnit(gradeCode + QString::number(c).rightJustified(classWidth, '0'), gradeCode, made.name,
                                  4, 1, start);
                made.start = start;
                made.over = graduationDate(start, kCourseYears);
                made.school = s;
                made.grade = g;
                const int classIndex = int(layout.classes.size());
                layout.classes.push_back(made);
                school.classes[size_t(g)].push_back(classIndex);
                int index = 1;
                // The same names and lengths as defaultNumberRules, but numbered 1, 2, 3.
                for (auto [name, len] : {std::pair<const char*, int>{"学校代码", 3}, {"开班时间", 2}, {"顺序号", 4}})
                    exec(rule, {made.id, index++, text(name), len, text("自动"), 0});
                for (int k = share(gradeStudents, classCount, c); k > 0; --k) {
                    Pupil p;
                    p.name = someName(rng);
                    p.sex = rng.bounded(2) == 0 ? text("男") : text("女");
                    // No message box here; a used-up sequence comes back as "-1" and stops the
                    // run.
                    p.number = numbers.next(made.id, p.sex, false);
                    if (p.number == "-1")
                        throw DbError(QString::fromUtf8(movement::kNoNumberLine).arg(p.name, made.name));
                    p.classIndex = classIndex;
                    // Born seven years before the class opened; a day of at most 28 is valid in
                    // every month.
                    const QDate born(start.year() - 7, 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)));
                    exec(student,
                         {p.number, p.name, p.sex, dateText(born), text("汉族"), text("本地"), text("少先队员"),
                          someName(rng).left(1) + text("建国"), QString("人民路%1号").arg(rng.bounded(1, 999)),
                          QString("1380000%1").arg(rng.bounded(10000), 4, 10, QChar('0')), dateText(start),
                          text("就近入学"), made.id, movement::student_kind::Own, onRoll});
                    p.id = student.lastInsertId().toInt();
                    school.pupils.push_back(int(layout.pupils.size()));
                    layout.pupils.push_back(p);
                }
            }
        }
    }
    return layout;
}

// What may happen to a student of the roll, each to its own students; the share of a school's students in per mille
// (at least one student of a school that has enough).
enum Story {
    Suspended,
    Resumed,
    Lost,
    Recovered,
    LentOut,
    Returned,
    TransferredOut,
    Left,
    Died,
    Cancelled,
    ChangedClass,
    BorrowedInDistrict,
    TransferredInDistrict,
    kStories
};
// Per mille shares of a school's students, in Story order.
const int kPerMille[kStories] = {15, 8, 10, 5, 10, 5, 10, 4, 1, 2, 10, 5, 5};
// Students coming in from outside the district, in per mille of a school's students.
constexpr int kTransfersInPerMille = 10;
constexpr int kBorrowsInPerMille = 5;

// Makes the history of a laid-out district through the movement runner.
class History {
public:
    // The history ends yesterday, so every movement is dated before today.
    History(const QSqlDatabase& data, Layout& layout, const QDate& today, QRandomGenerator& rng)
        : data_(data), layout_(layout), today_(today), rng_(rng), last_(today.addDays(-1)) {
        rewardKinds_ = codes("奖励种类");
        rewardUnits_ = codes("奖励单位");
        punishKinds_ = codes("处罚种类");
        punishUnits_ = codes("处罚单位");
        leaveCauses_ = codes("退学原因");
        // The text of the on-roll state, shown as each student's state in the lists given to the
        // runner.
        onRollText_ = GetCodeValueById(data, GetStateIdByName(data, "RJ"));
    }

    void make() {
        // The movement tables are emptied first, so only this run's history remains.
        for (const char* table : {"XInClassZ", "XOutClassZ", "XInClassJ", "XOutClassJ", "XDegrade", "XSkipGrade",
                                  "XStopClass", "XResumeClass", "XLost", "XUnLost", "XLeaveSchool", "XDied",
                                  "XChgClass", "XUnconvty", "XHortation", "XPunish"})
            db::run(data_, QString("DELETE FROM %1").arg(table));
        for (int s = 0; s < int(layout_.schools.size()); ++s)
            makeSchool(s);
    }

private:
    // The '#Keep Kind#' row is skipped; with no values the class name itself stands in, so pick
    // always has something to choose from.
    QStringList codes(const char* codeClass) {
        QStringList values;
        QSqlQuery q = db::run(data_,
                              "SELECT CodeValue FROM XCodeData WHERE CodeTypeName=:Class AND "
                              "CodeValue<>'#Keep Kind#' ORDER BY ID",
                              {{"Class", text(codeClass)}});
        while (q.next())
            values << q.value(0).toString();
        return values.isEmpty() ? QStringList{text(codeClass)} : values;
    }
    QString pick(const QStringList& values) { return values[int(rng_.bounded(int(values.size())))]; }
    QString outside() { return text(kOutsideSchools[rng_.bounded(int(std::size(kOutsideSchools)))]); }
    // A day from lo to hi, both included.
    QDate dayBetween(const QDate& lo, const QDate& hi) {
        // When hi is not after lo, lo comes back; otherwise bounded(span + 1) reaches hi too.
        const qint64 span = lo.daysTo(hi);
        return span <= 0 ? lo : lo.addDays(qint64(rng_.bounded(quint32(span + 1))));
    }
    // The first day a movement of a class's student can take: after the class opened, within the history.
    QDate firstDay(const Class& c) const {
        // Capping at last_ keeps the range from here to last_ from being empty, even for a class
        // that opened today.
        const QDate first = std::max(c.start, today_.addDays(-kHistoryDays));
        return std::min(first, last_);
    }
    // The ID here is the student's row ID, as the list windows give it.
    MovementStudent listed(const Pupil& p) const { return {p.id, p.name, p.number, onRollText_}; }
    movement::TargetClass target(const Class& c) const { return {c.id, c.name, c.over}; }

    // Runs a movement as its window does, dated day. Every student must be done.
    movement::RunResult run(const MovementRecord& record, const QList<MovementStudent>& students,
                            const QList<AttributeValue>& attributes, const QDate& day,
                            const movement::TargetClass& target = {}) {
        // A failed run throws its error. A run where not every student is Done throws the text of
        // a refused line if there is one, otherwise a count.
        movement::RunInput input;
        input.students = students;
        input.attributes = attributes;
        input.today = day;
        input.target = target;
        movement::RunResult result = movement::runMovement(data_, record, input);
        if (result.failed())
            throw DbError(result.error);
        if (result.count(movement::Outcome::Done) != students.size()) {
            for (const movement::LogLine& line : result.lines)
                if (line.image == kInfoRefused)
                    throw DbError(line.text);
            throw DbError(
                QString("%1 of %2 students moved").arg(result.count(movement::Outcome::Done)).arg(students.size()));
        }
        return result;
    }

    // The open record a movement left for a student, to be closed by the wizard that brings the student back.
    MovementStudent openRecord(const QString& table, const QString& flag, const Pupil& p) {
        // The newest row of the table for that student whose flag is not 1, that is, the record
        // still open. Its ID is the record's, not the student's, since the bring-back wizards work
        // on records.
        const int id = db::scalar(data_,
                                  QString("SELECT ID FROM %1 WHERE %2<>1 AND StudentNo=:No AND Name=:Name "
                                          "ORDER BY ID DESC LIMIT 1")
                                      .arg(table, flag),
                                  {{"No", p.number}, {"Name", p.name}})
                           .toInt();
        return {id, p.name, p.number, QString()};
    }

    void makeSchool(int s) {
        School& school = layout_.schools[size_t(s)];
        // Fisher–Yates shuffle of the school's pupils, so the stories pick students at random.
        std::vector<int> order = school.pupils;
        for (int i = int(order.size()) - 1; i > 0; --i)
            std::swap(order[size_t(i)], order[size_t(rng_.bounded(i + 1))]);
        const int n = int(order.size());
        // A school with fewer than 2 × kStories = 26 students gets no stories at all. Otherwise
        // the share is rounded, with at least one. For 60 students at 15 per mille, (900 + 500) /
        // 1000 = 1.
        const auto count = [n](int perMille) { return n < 2 * kStories ? 0 : qMax(1, (n * perMille + 500) / 1000); };
        // Each story's students, grouped by grade (a run's dates fit every student of it), or by class where the
        // run's target class must fit every student: the class change and the wizards placing students again.
        std::vector<QMap<int, QList<int>>> stories(kStories);
        // The stories take consecutive slices of the shuffled order, so no pupil gets two stories,
        // and from next on are the pupils with none.
        size_t next = 0;
        for (int story = 0; story < kStories; ++story)
            for (int k = count(kPerMille[story]); k > 0 && next < order.size(); --k, ++next) {
                const int pupil = order[next];
                // The key is a class index: the pupil's own class, or the grade's first class
                // standing for the grade.
                const bool byClass = story == Resumed || story == Recovered || story == ChangedClass;
                stories[size_t(story)][byClass ? classOf(pupil) : gradeOf(pupil)].append(pupil);
            }
        for (int story = 0; story < kStories; ++story)
            for (auto it = stories[size_t(story)].cbegin(); it != stories[size_t(story)].cend(); ++it)
                for (qsizetype from = 0; from < it.value().size(); from += kRunSize)
                    tell(Story(story), s, layout_.classes[size_t(it.key())], it.value().mid(from, kRunSize));
        // Students from outside come after the stories of the school's own students.
        takeIns(school, count(kTransfersInPerMille), count(kBorrowsInPerMille));

        // Rewards and punishments for students who stay: about one in ten and one in fifty.
        QMap<int, QList<int>> rewarded, punished;
        // Only pupils with no story are considered: rolls 0–9 are rewarded and 10–11 punished.
        for (size_t i = next; i < order.size(); ++i) {
            const quint32 roll = rng_.bounded(100);
            if (roll < 10)
                rewarded[gradeOf(order[i])].append(order[i]);
            else if (roll < 12)
                punished[gradeOf(order[i])].append(order[i]);
        }
        conduct(movement::hortationRecord(), "HortationDate", rewarded, rewardKinds_, rewardUnits_);
        conduct(movement::punishRecord(), "PunishDate", punished, punishKinds_, punishUnits_);
    }

    // Rewards or punishments of the students grouped by grade, a kind and a day for each run.
    void conduct(const MovementRecord& record, const QString& dateColumn, const QMap<int, QList<int>>& byGrade,
                 const QStringList& kinds, const QStringList& units) {
        for (auto it = byGrade.cbegin(); it != byGrade.cend(); ++it)
            for (qsizetype from = 0; from < it.value().size(); from += kRunSize) {
                QList<MovementStudent> students;
                for (int pupil : it.value().mid(from, kRunSize))
                    students.append(listed(layout_.pupils[size_t(pupil)]));
                // The key is the grade's first class; every class of a grade shares its start
                // date, so the day fits each student of the run.
                const QDate day = dayBetween(firstDay(layout_.classes[size_t(it.key())]), last_);
                run(record, students, {{"Kind", pick(kinds)}, {"ByUnit", pick(units)}, {dateColumn, dateText(day)}},
                    day);
            }
    }

    int classOf(int pupil) const { return layout_.pupils[size_t(pupil)].classIndex; }
    // The first class of the pupil's grade, standing for the grade.
    int gradeOf(int pupil) const {
        // Returns a class index, the first of the grade, so grade groups can be keyed like class
        // groups.
        const Class& c = layout_.classes[size_t(classOf(pupil))];
        return layout_.schools[size_t(c.school)].classes[size_t(c.grade)].front();
    }

    // Another class of the school's grade; null when there is none.
    const Class* otherClass(const Class& c, int school) {
        const std::vector<int>& grade = layout_.schools[size_t(school)].classes[size_t(c.grade)];
        std::vector<int> others;
        for (int index : grade)
            if (layout_.classes[size_t(index)].id != c.id)
                others.push_back(index);
        // With a single class in the grade this is null, and the class-change students are then
        // not moved.
        return others.empty() ? nullptr : &layout_.classes[size_t(others[rng_.bounded(int(others.size()))])];
    }

    // One run of a story over students of one class.
    void tell(Story story, int s, const Class& c, const QList<int>& pupils) {
        QList<MovementStudent> students;
        for (int pupil : pupils)
            students.append(listed(layout_.pupils[size_t(pupil)]));
        const QDate lo = firstDay(c);
        // A story of two steps: the first in the earlier two thirds of the days, the second after it.
        const QDate first = dayBetween(lo, lo.addDays(lo.daysTo(last_) * 2 / 3));
        // second is never before first, so a bring-back never comes before the step it closes.
        const QDate second = dayBetween(first, last_);
        const QDate day = dayBetween(lo, last_);
        const School& school = layout_.schools[size_t(s)];
        switch (story) {
        case Suspended:
        case Resumed:
            // The suspension ends 180 days after it begins.
            run(movement::suspensionRecord(), students,
                {{"StopDate", dateText(first)},
                 {"BeginDate", dateText(first)},
                 {"EndDAte", dateText(first.addDays(180))},
                 {"Note", text(rng_.bounded(2) ? "因病休学" : "家庭原因")}},
                first);
            if (story == Resumed)
                bringBack(movement::resumptionRecord(), "XStopClass", "IsResume", "ResumeDate", pupils, c, second);
            break;
        case Lost:
        case Recovered:
            run(movement::lossRecord(), students, {{"LostDate", dateText(first)}}, first);
            if (story == Recovered)
                bringBack(movement::recoveryRecord(), "XLost", "IsUnLost", "UnLostDate", pupils, c, second);
            break;
        case LentOut:
        case Returned:
            run(movement::lendOutRecord(), students, {{"OutDate", dateText(first)}, {"To", outside()}}, first);
            if (story == Returned)
                bringBack(movement::returnRecord(), "XOutClassJ", "IsReSchool", QString(), pupils, c, second);
            break;
        case TransferredOut:
            run(movement::transferOutRecord(), students, {{"OutDate", dateText(day)}, {"To", outside()}}, day);
            break;
        case Left:
            run(movement::leavingRecord(), students, {{"LeaveDate", dateText(day)}, {"LeaveCause", pick(leaveCauses_)}},
                day);
            break;
        case Died:
            run(movement::deathRecord(), students, {{"DieDate", dateText(day)}}, day);
            break;
        case Cancelled:
            run(movement::rollCancelRecord(), students, {}, day);
            break;
        case ChangedClass:
            if (const Class* to = otherClass(c, s))
                run(movement::classChangeRecord(), students, {{"ChgDate", dateText(day)}, {"DstClass", to->name}}, day,
                    target(*to));
            break;
        case BorrowedInDistrict:
        case TransferredInDistrict: {
            // The next school in turn; with a single school this is the same school and the story
            // is skipped.
            const int other = (s + 1) % int(layout_.schools.size());
            const std::vector<int>& grade = layout_.schools[size_t(other)].classes[size_t(c.grade)];
            if (other == s || grade.empty())
                break;
            const Class& to = layout_.classes[size_t(grade[rng_.bounded(int(grade.size()))])];
            run(story == BorrowedInDistrict ? movement::districtBorrowRecord() : movement::districtTransferRecord(),
                students,
                {{"OutDate", dateText(day)},
                 {"To", layout_.schools[size_t(other)].name},
                 {"From", school.name},
                 {"Note", QString()}},
                day, target(to));
            break;
        }
        case kStories:
            break;
        }
    }

    // The wizard bringing the students back into their class, over the open records the first step left.
    void bringBack(const MovementRecord& record, const QString& table, const QString& flag, const QString& dateColumn,
                   const QList<int>& pupils, const Class& c, const QDate& day) {
        QList<MovementStudent> records;
        for (int pupil : pupils)
            records.append(openRecord(table, flag, layout_.pupils[size_t(pupil)]));
        QList<AttributeValue> attributes;
        if (!dateColumn.isEmpty())
            attributes = {{dateColumn, dateText(day)}, {"ToClass", c.name}};
        run(record, records, attributes, day, target(c));
    }

    // Students from outside the district, one run each as the take-in windows do, into classes of the school.
    void takeIns(const School& school, int transfers, int borrows) {
        // Classes of every grade are gathered, and each take-in picks one at random.
        std::vector<int> classes;
        for (const std::vector<int>& grade : school.classes)
            classes.insert(classes.end(), grade.begin(), grade.end());
        for (int k = 0; k < transfers + borrows; ++k) {
            const Class& c = layout_.classes[size_t(classes[rng_.bounded(int(classes.size()))])];
            const QString name = someName(rng_);
            const QDate day = dayBetween(firstDay(c), last_);
            // The first transfers runs are transfers in; the rest are borrows.
            const MovementRecord record =
                k < transfers ? movement::transferInRecord(name) : movement::borrowInRecord(name);
            // A newcomer has no row yet, so it is listed with ID 0 and no number.
            run(record, {{0, name, QString(), QString()}},
                {{"Name", name},
                 {"Sex", text(rng_.bounded(2) ? "男" : "女")},
                 {"InDate", dateText(day)},
                 {"From", outside()},
                 {"ToClass", c.name}},
                day, target(c));
        }
    }

    QSqlDatabase data_;
    Layout& layout_;
    QDate today_;
    QRandomGenerator& rng_;
    QDate last_; // the last day of the history: yesterday
    QStringList rewardKinds_, rewardUnits_, punishKinds_, punishUnits_, leaveCauses_;
    QString onRollText_;
};

// ---- Markkeep's part

struct TemplateSubject {
    const char* name;
    // A kind of 1 gets grade words instead of numbers in makeExam.
    int kind; // 0 scored, 1 assessed
    int decimals;
    int maxValue;
    const char* formula; // computed when not empty
};
// The last subject is computed from the four scored ones, so its full marks are 400.
const TemplateSubject kTemplate[] = {
    {"语文", 0, 1, 100, ""}, {"数学", 0, 1, 100, ""}, {"英语", 0, 1, 100, ""},
    {"科学", 0, 0, 100, ""}, {"品德", 1, 0, 100, ""}, {"总分", 0, 1, 400, "语文+数学+英语+科学"},
};

// The subject template as the template window saves it.
void saveTemplate(const QSqlDatabase& data) {
    QList<markkeep::TSubjectInfo> subjects;
    for (const TemplateSubject& t : kTemplate) {
        markkeep::TSubjectInfo s;
        s.SubjectName_c = text(t.name);
        s.SubjectKind = t.kind;
        s.DecimalDigits = quint16(t.decimals);
        s.MaxValue = t.maxValue;
        // The lines at 90, 80, 70, 60 and 40 per cent of the full marks.
        s.ExcellencePoint = t.maxValue * 9 / 10;
        s.GoodPoint = t.maxValue * 8 / 10;
        s.MiddlingPoint = t.maxValue * 7 / 10;
        s.PassPoint = t.maxValue * 6 / 10;
        s.FailPoint = t.maxValue * 4 / 10;
        if (*t.formula) {
            // InputKind 1 marks a computed subject; makeExam enters no score for it.
            s.InputKind = 1;
            s.CalculateExpr_c = grades::MemoText(text(t.formula));
        }
        subjects.append(s);
    }
    // A faulty formula stops the run, with the subject's name as the message.
    const int faulty = grades::FirstFaultyFormula(subjects);
    if (faulty >= 0)
        throw DbError(subjects[faulty].SubjectName_c);
    // The subjects are saved under an exam info whose ID is -1.
    grades::SaveSubjects(data, markkeep::TExamInfo{-1, {}, {}, false}, subjects);
}

// The states of the students who attend: on the roll, come in, back again.
QList<int> attendingStates(const QSqlDatabase& data) {
    QList<int> states;
    for (const char* code : {"RJ", "JR", "ZR", "FX", "HS", "JF"})
        if (const int id = GetStateIdByName(data, code); id != -1 && !states.contains(id))
            states << id;
    return states;
}

// An examination of every school's sixth grade as the new-exam window makes it, scores entered in the exam centre's
// working table for every student, the computed subjects computed and the table saved.
void makeExam(const QSqlDatabase& data, const Layout& layout, const QDate& today, QRandomGenerator& rng) {
    const QDate yearStart = schoolYearStart(today);
    grades::NewExamSetup setup;
    setup.academicYear = QString("%1-%2").arg(yearStart.year()).arg(yearStart.year() + 1);
    // September to January is the first term; February to August the second.
    setup.term = text(today.month() >= 9 || today.month() == 1 ? "第一学期" : "第二学期");
    setup.examKind = text("期中考试");
    setup.name = setup.academicYear + setup.term + text("六年级") + setup.examKind;
    setup.states = attendingStates(data);
    for (const School& school : layout.schools)
        setup.unitCodes << school.code + QString::number(kGrades - 1);
    const markkeep::TExamInfo exam = grades::FindExamInfo(data, grades::CreateExam(data, setup));
    const QList<markkeep::TSubjectInfo> subjects = grades::ExamSubjects(data, exam.ID);

    const QString working = grades::WorkingTableName(exam.GradeTableName);
    grades::CreateWorkingTable(data, exam.GradeTableName, working);
    QStringList assignments;
    QList<const markkeep::TSubjectInfo*> entered;
    // Only subjects entered by hand get a placeholder; the values below follow the same order,
    // with the row ID last.
    for (const markkeep::TSubjectInfo& s : subjects)
        if (s.InputKind != 1) {
            assignments << db::quoteName(s.SubjectName_c) + "=?";
            entered << &s;
        }
    QList<int> rows;
    {
        QSqlQuery q = db::run(data, QString("SELECT ID FROM %1 ORDER BY ID").arg(db::quoteName(working)));
        while (q.next())
            rows << q.value(0).toInt();
    }
    QSqlQuery update(data);
    if (!update.prepare(QString("UPDATE %1 SET %2 WHERE ID=?").arg(db::quoteName(working), assignments.join(','))))
        throw DbError(db::errorText(update.lastError()));
    const QStringList assessed = {text("优秀"), text("良好"), text("中等"), text("及格"), text("不及格")};
    for (int row : rows) {
        // The student's standing, and each subject scattered around it.
        const double standing = 55 + rng.bounded(40.0);
        QVariantList values;
        for (const markkeep::TSubjectInfo* s : entered) {
            // The score lies within 12 either side of the standing, clamped to 0–100 and scaled to
            // the full marks. A standing of 80 drawn down by 5 gives 75, or 300 of 400.
            const double score = std::clamp(standing - 12 + rng.bounded(24.0), 0.0, 100.0) * s->MaxValue / 100.0;
            if (s->SubjectKind == 1)
                values << assessed[qBound(0, (99 - int(score)) / 10, int(assessed.size()) - 1)]; // 90 and up: 优秀
            else
                values << markkeep::RoundScore(score, s->DecimalDigits);
        }
        values << row;
        exec(update, values);
    }
    // "01" is the code layOut gives the top unit.
    grades::ComputeScores(data, working, subjects, layout.schools.empty() ? QString() : QString("01"));
    grades::SaveWorkingTable(data, exam.GradeTableName, working);
    // The working table goes only after its scores are saved into the exam's table.
    grades::DropWorkingTable(data, working);
}

// A sign-up register of the sixth grades as the sign-up window makes it.
void makeSignUp(const QSqlDatabase& data, const Layout& layout, const QDate& today) {
    grades::NewSignSetup setup;
    // Named after the calendar year in which this school year ends.
    setup.name = QString("%1年小学毕业升学报名").arg(schoolYearStart(today).year() + 1);
    setup.states = attendingStates(data);
    for (const School& school : layout.schools)
        setup.unitCodes << school.code + QString::number(kGrades - 1);
    grades::CreateSign(data, setup);
}

} // namespace

GeneratedDistrict generateDistrict(const QSqlDatabase& data, const DistrictSize& size) {
    const QDate today = appclock::today();
    // A fixed seed gives the same sequence of random values on every run.
    QRandomGenerator rng(20261212);
    // One transaction holds the whole generation; a DbError anywhere leaves it uncommitted.
    db::Transaction tx(data);
    Layout layout = layOut(data, size, today, rng);
    History(data, layout, today, rng).make();
    if (size.grades) {
        saveTemplate(data);
        makeExam(data, layout, today, rng);
        makeSignUp(data, layout, today);
    }
    tx.commit();
    GeneratedDistrict result;
    result.classes = int(layout.classes.size());
    // Counted from the table after the commit, so students taken in from outside are included.
    result.students = db::scalar(data, "SELECT count(*) FROM XStudents").toInt();
    return result;
}

DistrictSize sampleDistrictSize() {
    // 360 students over 3 schools gives 120 each, 20 a grade, so 2 classes of 10 in every grade.
    DistrictSize size;
    size.schools = 3;
    size.students = 360;
    size.perClass = 10;
    size.grades = true;
    return size;
}

bool layOutSampleDistrict(const QString& installDir, QString* error) {
    const QString connection = "sample-district";
    bool done = false;
    {
        // The handle lives only in this block, so no copy of it is alive when closeDatabase runs.
        QSqlDatabase data = db::openDatabase(connection, install_setup::dataDatabasePath(installDir), error);
        if (data.isOpen()) {
            try {
                generateDistrict(data, sampleDistrictSize());
                done = true;
            } catch (const DbError& e) {
                // With a null error pointer the message is dropped, and false alone reports the
                // failure.
                if (error)
                    *error = e.message();
            }
        }
    }
    db::closeDatabase(connection);
    return done;
}
