#include "setup/DistrictGenerator.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡"};
const char* kGiven[] = {"伟", "芳", "娜", "敏",   "静", "丽", "强", "磊",   "军", "洋", "勇",   "艳",   "杰",  "娟",
                        "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "浩", "宇", "欣怡", "子涵", "梓轩"};

// A student state: its code value's ID and the student kind that goes with it (0 the class's own student, 1 came
// in or placed again, 2 not attending, 3 lent out), with its share of the students in percent.
struct StudentState {
    int id = 0;
    int kind = 0;
    int percent = 100;
};

// The states of a district in everyday use: most students on the roll, a few come in from elsewhere or back
// from a suspension, a few suspended, lost or lent out. A state the code table lacks is left out.
QList<StudentState> usualStates(const QSqlDatabase& data, int onRoll) {
    struct Usual {
        const char* name;
        int kind;
        int percent;
    };
    const Usual usual[] = {{"转入", 1, 4}, {"借入", 1, 2}, {"复学", 1, 2},
                           {"休学", 2, 2}, {"流失", 2, 2}, {"借出", 3, 2}};
    QList<StudentState> states;
    int others = 0;
    for (const Usual& u : usual) {
        const QVariant id =
            db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND CodeValue=:Value",
                       {{"Value", QString::fromUtf8(u.name)}});
        if (id.isValid()) {
            states.append({id.toInt(), u.kind, u.percent});
            others += u.percent;
        }
    }
    states.prepend({onRoll, 0, 100 - others});
    return states;
}

const StudentState& pickState(const QList<StudentState>& states, QRandomGenerator& rng) {
    int roll = int(rng.bounded(100));
    for (const StudentState& s : states) {
        if (roll < s.percent)
            return s;
        roll -= s.percent;
    }
    return states.first();
}

// Runs a prepared insert with the values bound to it. Throws DbError.
void insert(QSqlQuery& q) {
    if (!q.exec())
        throw DbError(db::errorText(q.lastError()));
}
} // namespace

GeneratedDistrict generateDistrict(const QSqlDatabase& data, const DistrictSize& size) {
    GeneratedDistrict result;
    QRandomGenerator rng(20261212);
    db::Transaction tx(data);
    db::run(data, "DELETE FROM XClassStru");
    db::run(data, "DELETE FROM XStudents");
    db::run(data, "DELETE FROM XStudentNoRole");
    QSqlQuery unit(data);
    unit.prepare("INSERT INTO XClassStru (UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind, ClassStartDate, "
                 "LengthOfSchooling, OverDate) VALUES (?,?,?,?,?,?,?,?)");
    auto addUnit = [&](const QString& code, const QString& parent, const QString& name, int level, int kind,
                       int startYear) {
        unit.addBindValue(code);
        unit.addBindValue(parent);
        unit.addBindValue(name);
        unit.addBindValue(level);
        unit.addBindValue(kind);
        unit.addBindValue(QString("%1-09-01").arg(startYear));
        unit.addBindValue(3);
        unit.addBindValue(QString("%1-07-01").arg(startYear + 3));
        insert(unit);
        return unit.lastInsertId().toInt();
    };
    QSqlQuery rule(data);
    rule.prepare("INSERT INTO XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
                 "VALUES (?,?,?,?,?,?)");
    QSqlQuery student(data);
    student.prepare("INSERT INTO XStudents (StudentNo, Name, Sex, BornDate, Folk, NativePlace, PoliticsInfo, "
                    "HouseholderName, HomeAddress, Tel, InSchoolDate, ClassID, StudentKind, State) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const int state = db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                       "CodeValue<>'#Keep Kind#' ORDER BY ID LIMIT 1")
                          .toInt();
    const QList<StudentState> states = size.usualStates ? usualStates(data, state) : QList<StudentState>();

    // The top node as the installed database has it.
    const QString topCode = "01";
    addUnit(topCode, "0", "教育局", 1, -2, 2024);
    const int schoolWidth = QString::number(size.schools - 1).size();
    const int perSchool = size.students / size.schools;
    const int grades = 6;
    const int perClass = qMax(1, size.perClass);
    int made = 0;
    for (int s = 0; s < size.schools; ++s) {
        int sequence = 0; // the school's running number: student numbers stay unique however large the school
        const QString schoolCode = topCode + QString::number(s).rightJustified(schoolWidth, '0');
        addUnit(schoolCode, topCode, QString("第%1中学").arg(s + 1), 2, -1, 2024);
        const int perGrade = (perSchool + grades - 1) / grades;
        const int classesPerGrade = qMax(1, (perGrade + perClass - 1) / perClass);
        for (int g = 0; g < grades; ++g) {
            const QString gradeCode = schoolCode + QString::number(g);
            const int startYear = 2026 - g % 3;
            addUnit(gradeCode, schoolCode, QString("%1年级").arg(g + 1), 3, 0, startYear);
            const int classWidth = QString::number(classesPerGrade - 1).size();
            for (int c = 0; c < classesPerGrade && made < size.students; ++c) {
                const int classId = addUnit(gradeCode + QString::number(c).rightJustified(classWidth, '0'), gradeCode,
                                            QString("%1年级(%2)班").arg(g + 1).arg(c + 1), 4, 1, startYear);
                ++result.classes;
                int index = 1;
                for (auto [name, len] : {std::pair<QString, int>{"学校代码", 3}, {"开班时间", 2}, {"顺序号", 4}}) {
                    rule.addBindValue(classId);
                    rule.addBindValue(index++);
                    rule.addBindValue(name);
                    rule.addBindValue(len);
                    rule.addBindValue("自动");
                    rule.addBindValue(0);
                    insert(rule);
                }
                for (int k = 0; k < perClass && made < size.students; ++k, ++made) {
                    const bool male = rng.bounded(2) == 0;
                    student.addBindValue(QString("%1%2%3")
                                             .arg(s, 3, 10, QChar('0'))
                                             .arg(startYear % 100, 2, 10, QChar('0'))
                                             .arg(++sequence, 4, 10, QChar('0')));
                    student.addBindValue(QString::fromUtf8(kSurnames[rng.bounded(15)]) +
                                         QString::fromUtf8(kGiven[rng.bounded(27)]));
                    student.addBindValue(male ? "男" : "女");
                    student.addBindValue(QString("%1-%2-%3")
                                             .arg(startYear - 12)
                                             .arg(1 + rng.bounded(12), 2, 10, QChar('0'))
                                             .arg(1 + rng.bounded(28), 2, 10, QChar('0')));
                    student.addBindValue("汉族");
                    student.addBindValue("本地");
                    student.addBindValue("少先队员");
                    student.addBindValue(QString::fromUtf8(kSurnames[rng.bounded(15)]) + "建国");
                    student.addBindValue(QString("人民路%1号").arg(rng.bounded(1, 999)));
                    student.addBindValue(QString("1380000%1").arg(rng.bounded(10000), 4, 10, QChar('0')));
                    student.addBindValue(QString("%1-09-01").arg(startYear));
                    student.addBindValue(classId);
                    const StudentState& usual = states.isEmpty() ? StudentState{state, 0} : pickState(states, rng);
                    student.addBindValue(usual.kind);
                    student.addBindValue(usual.id);
                    insert(student);
                }
            }
        }
    }
    if (!size.usualStates)
        generateDistrictEvents(data);
    tx.commit();
    result.students = made;
    return result;
}

void generateDistrictEvents(const QSqlDatabase& data) {
    QRandomGenerator rng(20260901);
    const auto codes = [&data](const char* codeClass) {
        QStringList values;
        QSqlQuery q = db::run(data,
                              "SELECT CodeValue FROM XCodeData WHERE CodeTypeName=:Class AND "
                              "CodeValue<>'#Keep Kind#' ORDER BY ID",
                              {{"Class", QString::fromUtf8(codeClass)}});
        while (q.next())
            values << q.value(0).toString();
        return values.isEmpty() ? QStringList{QString::fromUtf8(codeClass)} : values;
    };
    const QStringList rewardKinds = codes("奖励种类");
    const QStringList punishKinds = codes("处罚种类");
    QList<int> states;
    {
        QSqlQuery q = db::run(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                    "CodeValue<>'#Keep Kind#' ORDER BY ID");
        while (q.next())
            states << q.value(0).toInt();
    }
    // A day within the two school years before 2026-07-01.
    const QDate first(2024, 7, 1);
    const auto someDay = [&] { return first.addDays(rng.bounded(730)).toString("yyyy-MM-dd"); };

    // The twelve movements: table, its kind as the journal names it, date column, open flag, and the journal's
    // change kind (0 into the class, 1 out of it).
    const struct {
        const char* table;
        const char* kind;
        const char* date;
        const char* flag;
        int change;
    } movements[] = {
        {"XInClassZ", "转入", "InDate", nullptr, 0},       {"XOutClassZ", "转出", "OutDate", nullptr, 1},
        {"XInClassJ", "借入", "InDate", nullptr, 0},       {"XOutClassJ", "借出", "OutDate", "IsReSchool", 1},
        {"XDegrade", "降级", "ChgDate", nullptr, 1},       {"XSkipGrade", "跳级", "ChgDate", nullptr, 1},
        {"XStopClass", "休学", "StopDate", "IsResume", 1}, {"XResumeClass", "复学", "ResumeDate", nullptr, 0},
        {"XLost", "流失", "LostDate", "IsUnLost", 1},      {"XUnLost", "流失回收", "UnLostDate", nullptr, 0},
        {"XLeaveSchool", "退学", "LeaveDate", nullptr, 1}, {"XDied", "死亡", "DieDate", nullptr, 1},
    };
    std::vector<QSqlQuery> movementInserts;
    movementInserts.reserve(std::size(movements));
    for (const auto& m : movements) {
        QSqlQuery& q = movementInserts.emplace_back(data);
        q.prepare(QString("INSERT INTO %1 (ClassID, Name, StudentNo, %2%3) VALUES (?,?,?,?%4)")
                      .arg(m.table, m.date, m.flag ? QString(", ") + m.flag : QString(), m.flag ? ",?" : ""));
    }
    QSqlQuery journal(data);
    journal.prepare("INSERT INTO XUnconvty (ClassID, Name, StudentNo, UnconvKind, UnconvDate, ChangeKind) "
                    "VALUES (?,?,?,?,?,?)");
    QSqlQuery reward(data);
    reward.prepare("INSERT INTO XHortation (ClassID, Name, StudentNo, Kind, ByUnit, HortationDate) "
                   "VALUES (?,?,?,?,?,?)");
    QSqlQuery punish(data);
    punish.prepare("INSERT INTO XPunish (ClassID, Name, StudentNo, Kind, ByUnit, PunishDate) VALUES (?,?,?,?,?,?)");
    QSqlQuery student(data);
    student.prepare("UPDATE XStudents SET StudentKind=?, State=? WHERE ID=?");

    struct Student {
        int id;
        int classId;
        QString name;
        QString number;
        int state;
    };
    std::vector<Student> students;
    {
        QSqlQuery q = db::run(data, "SELECT ID, ClassID, Name, StudentNo, State FROM XStudents ORDER BY ID");
        while (q.next())
            students.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toInt()});
    }
    const auto bindAll = [](QSqlQuery& q, const QVariantList& values) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        insert(q);
    };
    for (const Student& s : students) {
        const int roll = int(rng.bounded(1000));
        const int kind = roll < 80 ? 1 : roll < 90 ? 2 : roll < 97 ? 3 : 0;
        const int state = !states.isEmpty() && rng.bounded(30) == 0 ? states[int(rng.bounded(states.size()))] : s.state;
        if (kind != 0 || state != s.state)
            bindAll(student, {kind, state, s.id});
        if (rng.bounded(10) == 0)
            bindAll(reward, {s.classId, s.name, s.number, rewardKinds[int(rng.bounded(rewardKinds.size()))], "学校",
                             someDay()});
        if (rng.bounded(50) == 0)
            bindAll(punish, {s.classId, s.name, s.number, punishKinds[int(rng.bounded(punishKinds.size()))], "学校",
                             someDay()});
        if (rng.bounded(20) == 0) {
            const int m = int(rng.bounded(12));
            const QString day = someDay();
            QVariantList values{s.classId, s.name, s.number, day};
            if (movements[m].flag)
                values << int(rng.bounded(2));
            bindAll(movementInserts[size_t(m)], values);
            const int change = movements[m].change == 1 && kind != 0 ? 2 : movements[m].change;
            bindAll(journal, {s.classId, s.name, s.number, QString::fromUtf8(movements[m].kind), day, change});
        }
    }
}

DistrictSize sampleDistrictSize() {
    DistrictSize size;
    size.schools = 3;
    size.students = 360;
    size.perClass = 10;
    size.usualStates = true;
    return size;
}

bool layOutSampleDistrict(const QString& installDir, QString* error) {
    const QString connection = "sample-district";
    bool done = false;
    {
        QSqlDatabase data = db::openDatabase(connection, install_setup::dataDatabasePath(installDir), error);
        if (data.isOpen()) {
            try {
                generateDistrict(data, sampleDistrictSize());
                done = true;
            } catch (const DbError& e) {
                if (error)
                    *error = e.message();
            }
        }
    }
    db::closeDatabase(connection);
    return done;
}
