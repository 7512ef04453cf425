#include "setup/DistrictGenerator.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"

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
    tx.commit();
    result.students = made;
    return result;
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
