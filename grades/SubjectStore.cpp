#include "grades/SubjectStore.h"

#include "grades/Formula.h"
#include "platform/Database.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

namespace {

// The whole number a text holds, or false for a fractional, empty or unreadable text.
bool wholeNumber(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

QString nameKey(const QString& name) {
    return name.toCaseFolded();
}

// Refuses to turn an assessed subject into a scored one while a score of it is a text that reads as no number:
// the new number column would lose that text.
void checkTextsBecomeNumbers(const QSqlDatabase& data, const TExamInfo& exam, const QList<TSubjectInfo>& subjects) {
    if (!db::tableExists(data, exam.GradeTableName))
        return;
    const QStringList columns = db::columnNames(data, exam.GradeTableName);
    const QString table = markkeep::QuotedGradeTable(exam.ID, exam.GradeTableName);
    for (const TSubjectInfo& s : subjects) {
        if (s.SubjectKind != 0 || !columns.contains(s.SubjectName_c, Qt::CaseInsensitive))
            continue;
        const QString column = db::quoteName(s.SubjectName_c);
        QSqlQuery q = db::run(data, "SELECT DISTINCT " + column + " FROM " + table + " WHERE typeof(" + column +
                                        ") = 'text' AND TRIM(" + column + ") <> ''");
        while (q.next()) {
            bool ok = false;
            q.value(0).toString().trimmed().toDouble(&ok);
            if (!ok)
                throw DbError(QString::fromUtf8("科目 “%1” 中有不是数字的成绩“%2”，不能改为考试科目！")
                                  .arg(s.SubjectName_c, q.value(0).toString()));
        }
    }
}

} // namespace

bool ReadSubjectNumbers(const SubjectNumberTexts& texts, TSubjectInfo* subject, QString* message) {
    struct Field {
        const QString* text;
        const char* label;
    };
    const Field fields[] = {{&texts.decimals, "小数位数"},   {&texts.maxValue, "满分分数"},
                            {&texts.excellence, "优秀分数"}, {&texts.good, "优良分数"},
                            {&texts.middling, "中等分数"},   {&texts.pass, "及格分数"},
                            {&texts.fail, "差分分数"},       {&texts.minValue, "最低分数"}};
    int values[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (!wholeNumber(*fields[i].text, &values[i])) {
            *message = QString::fromUtf8("“%1”必须是整数，请重新输入！").arg(QString::fromUtf8(fields[i].label));
            return false;
        }
    }
    if (values[0] < 0 || values[0] > 8) {
        *message = QString::fromUtf8("“小数位数”必须在0到8之间，请重新输入！");
        return false;
    }
    subject->DecimalDigits = quint16(values[0]);
    subject->MaxValue = values[1];
    subject->ExcellencePoint = values[2];
    subject->GoodPoint = values[3];
    subject->MiddlingPoint = values[4];
    subject->PassPoint = values[5];
    subject->FailPoint = values[6];
    subject->MinValue = values[7];
    return true;
}

QStringList ScoredSubjectNames(const QList<TSubjectInfo>& subjects) {
    QStringList names;
    for (const TSubjectInfo& s : subjects)
        if (s.SubjectKind == 0)
            names << s.SubjectName_c;
    return names;
}

bool CheckExpression(const QStringList& operands, const QString& target, const QString& formula,
                     const QString& condition) {
    if (!operands.contains(target, Qt::CaseInsensitive))
        return false;
    // A condition of nothing but line breaks is a condition, and no valid one.
    if (!condition.isEmpty() && condition.trimmed().isEmpty())
        return false;
    return CheckFormula(formula, operands).ok() && CheckCondition(condition, operands).ok();
}

int FirstFaultyFormula(const QList<TSubjectInfo>& subjects) {
    const QStringList operands = ScoredSubjectNames(subjects);
    for (int i = 0; i < subjects.size(); ++i) {
        const TSubjectInfo& s = subjects[i];
        if (s.SubjectKind == 0 && s.InputKind == 1 &&
            !CheckExpression(operands, s.SubjectName_c, s.CalculateExpr_c, s.CalculateWhere_c))
            return i;
    }
    return -1;
}

void SaveSubjects(const QSqlDatabase& data, const TExamInfo& exam, const QList<TSubjectInfo>& subjects) {
    const bool forExam = exam.ID != -1;
    db::Transaction transaction(data);

    // The stored rows by name; the first row of a name is the one a subject of that name updates.
    struct StoredRow {
        int id;
        QString name;
    };
    QList<StoredRow> stored;
    QHash<QString, int> idByName;
    QSqlQuery q =
        db::run(data, "SELECT ID, SubjectName_c FROM CSubjects WHERE ExamID = :E ORDER BY ID", {{"E", exam.ID}});
    while (q.next()) {
        stored.append({q.value(0).toInt(), q.value(1).toString()});
        if (!idByName.contains(nameKey(stored.last().name)))
            idByName.insert(nameKey(stored.last().name), stored.last().id);
    }

    QList<int> keptIds;
    QSet<QString> listNames;
    for (int i = 0; i < subjects.size(); ++i) {
        const TSubjectInfo& s = subjects[i];
        listNames.insert(nameKey(s.SubjectName_c));
        const QVariantMap values = {{"ExamID", exam.ID},
                                    {"SubjectIndex", i},
                                    {"SubjectName", QString("Subject%1").arg(i)},
                                    {"SubjectName_c", s.SubjectName_c},
                                    {"SubjectKind", s.SubjectKind},
                                    {"SubjectDataType", QString::fromUtf8(s.SubjectKind == 0 ? "数值" : "文本")},
                                    {"DecimalDigits", int(s.DecimalDigits)},
                                    {"MaxValue", s.MaxValue},
                                    {"ExcellencePoint", s.ExcellencePoint},
                                    {"GoodPoint", s.GoodPoint},
                                    {"MiddlingPoint", s.MiddlingPoint},
                                    {"PassPoint", s.PassPoint},
                                    {"FailPoint", s.FailPoint},
                                    {"MinValue", s.MinValue},
                                    {"InputKind", int(s.InputKind)},
                                    {"CalculateExpr", s.CalculateExpr},
                                    {"CalculateExpr_c", s.CalculateExpr_c},
                                    {"CalculateWhere", s.CalculateWhere},
                                    {"CalculateWhere_c", s.CalculateWhere_c}};
        const auto found = idByName.constFind(nameKey(s.SubjectName_c));
        if (found != idByName.constEnd()) {
            QStringList sets;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                sets << it.key() + " = :" + it.key();
            QVariantMap params = values;
            params.insert("ID", *found);
            db::run(data, "UPDATE CSubjects SET " + sets.join(", ") + " WHERE ID = :ID", params);
            keptIds << *found;
        } else {
            const QStringList names = values.keys();
            db::run(data, "INSERT INTO CSubjects (" + names.join(", ") + ") VALUES (:" + names.join(", :") + ")",
                    values);
            keptIds << db::scalar(data, "SELECT last_insert_rowid()").toInt();
        }
    }

    for (const StoredRow& row : stored) {
        if (listNames.contains(nameKey(row.name))) {
            if (!keptIds.contains(row.id))
                keptIds << row.id; // a second row of a kept name stays too
            continue;
        }
        if (forExam)
            db::run(data, "DELETE FROM CTeachers WHERE ExamID = :E AND SubjectID = :S",
                    {{"E", exam.ID}, {"S", row.id}});
        db::run(data, "DELETE FROM CSubjects WHERE ID = :ID", {{"ID", row.id}});
    }

    if (forExam) {
        QList<int> classIds;
        QSqlQuery classes = db::run(data, "SELECT ID FROM XClassStru WHERE CodeKind = 1 ORDER BY ID");
        while (classes.next())
            classIds << classes.value(0).toInt();
        for (int subjectId : keptIds) {
            const QVariantMap key = {{"E", exam.ID}, {"S", subjectId}};
            if (db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID = :E AND SubjectID = :S", key).toInt() >
                0)
                continue;
            for (int classId : classIds)
                db::run(data, "INSERT INTO CTeachers (ExamID, ClassID, SubjectID) VALUES (:E, :C, :S)",
                        {{"E", exam.ID}, {"C", classId}, {"S", subjectId}});
        }

        markkeep::QuotedGradeTable(exam.ID, exam.GradeTableName); // refuses a table that is not the exam's own
        checkTextsBecomeNumbers(data, exam, subjects);
        DbQuery command(data.connectionName());
        markkeep::RestructureGradeTable(command, exam.GradeTableName, subjects);
    }
    transaction.commit();
}

} // namespace grades

namespace grades {

QString MemoText(const QString& plainText) {
    if (plainText.isEmpty())
        return {};
    QString text;
    for (const QString& line : plainText.split('\n'))
        text += line + '\n';
    return text;
}

} // namespace grades
