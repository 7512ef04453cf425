#include "grades/SubjectStore.h"

#include "grades/ExamStore.h"
#include "grades/Formula.h"
#include "platform/Database.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <type_traits>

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

// An empty formula or condition is stored as none, as an empty memo gives it.
QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Writes the list as SaveSubjects says, inside the caller's transaction.
void writeSubjects(const QSqlDatabase& data, const TExamInfo& exam, const QList<TSubjectInfo>& subjects) {
    const bool forExam = exam.ID != -1;
    // The subjects the score table was made for: their kinds and decimals tell which scores stay as they are.
    const QList<TSubjectInfo> held = forExam ? ExamSubjects(data, exam.ID) : QList<TSubjectInfo>();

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
                                    {"CalculateExpr", orNull(s.CalculateExpr)},
                                    {"CalculateExpr_c", orNull(s.CalculateExpr_c)},
                                    {"CalculateWhere", orNull(s.CalculateWhere)},
                                    {"CalculateWhere_c", orNull(s.CalculateWhere_c)}};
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
        markkeep::RestructureGradeTable(command, exam.GradeTableName, subjects, held);
    }
}

QString changedElsewhereText(const QString& name) {
    return ChangedElsewhereText(QStringLiteral("科目 “") + name + QStringLiteral("” "));
}

// Two values of a property alike. A text that differs only by the line break that ends it (a memo gives one back
// after the last line) or by being null rather than empty is the same.
template <class T> bool alike(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QString>)
        return QStringView(a).chopped(a.endsWith('\n') ? 1 : 0) == QStringView(b).chopped(b.endsWith('\n') ? 1 : 0);
    else
        return a == b;
}

// Carries one property the window changed into the stored subject; a clash when the stored subject has it changed
// to another value too.
struct PropertyMerge {
    const TSubjectInfo& loaded;
    const TSubjectInfo& edited;
    TSubjectInfo& stored;
    bool clash = false;

    template <class T> void operator()(T TSubjectInfo::*property) {
        if (alike(edited.*property, loaded.*property))
            return;
        if (!alike(stored.*property, loaded.*property) && !alike(stored.*property, edited.*property))
            clash = true;
        else
            stored.*property = edited.*property;
    }
};

// Every property a subject's window shows or keeps, its name included; not SubjectName, which follows the order.
template <class Visit> void eachProperty(Visit& visit) {
    visit(&TSubjectInfo::SubjectName_c);
    visit(&TSubjectInfo::SubjectKind);
    visit(&TSubjectInfo::DecimalDigits);
    visit(&TSubjectInfo::MaxValue);
    visit(&TSubjectInfo::ExcellencePoint);
    visit(&TSubjectInfo::GoodPoint);
    visit(&TSubjectInfo::MiddlingPoint);
    visit(&TSubjectInfo::PassPoint);
    visit(&TSubjectInfo::FailPoint);
    visit(&TSubjectInfo::MinValue);
    visit(&TSubjectInfo::InputKind);
    visit(&TSubjectInfo::CalculateExpr);
    visit(&TSubjectInfo::CalculateExpr_c);
    visit(&TSubjectInfo::CalculateWhere);
    visit(&TSubjectInfo::CalculateWhere_c);
}

bool sameProperties(const TSubjectInfo& a, const TSubjectInfo& b) {
    bool same = true;
    auto compare = [&](auto property) { same = same && alike(a.*property, b.*property); };
    eachProperty(compare);
    return same;
}

QList<int> idsOf(const QList<TSubjectInfo>& subjects) {
    QList<int> ids;
    for (const TSubjectInfo& s : subjects)
        ids << s.ID;
    return ids;
}

// The stored list with the window's changes carried in, as SaveSubjectEdits says; *refusal is set instead when
// they cannot be.
QList<TSubjectInfo> mergeSubjectEdits(const QList<TSubjectInfo>& loaded, const QList<TSubjectInfo>& edited,
                                      const QList<TSubjectInfo>& stored, QString* refusal) {
    QHash<int, TSubjectInfo> result; // the stored subjects by ID, then the added ones
    for (const TSubjectInfo& s : stored)
        result.insert(s.ID, s);
    QHash<int, TSubjectInfo> loadedById;
    for (const TSubjectInfo& s : loaded)
        loadedById.insert(s.ID, s);
    const QList<int> editedIds = idsOf(edited);

    for (const TSubjectInfo& before : loaded) {
        const auto now = result.find(before.ID);
        const bool kept = editedIds.contains(before.ID);
        if (kept) {
            const TSubjectInfo& mine = edited[editedIds.indexOf(before.ID)];
            if (now == result.end()) {
                if (!sameProperties(mine, before)) {
                    *refusal = changedElsewhereText(mine.SubjectName_c);
                    return {};
                }
                continue; // deleted elsewhere and not changed here: it stays deleted
            }
            PropertyMerge merge{before, mine, *now};
            eachProperty(merge);
            if (merge.clash) {
                *refusal = changedElsewhereText(mine.SubjectName_c);
                return {};
            }
        } else if (now != result.end()) {
            // Deleted here: a subject changed elsewhere meanwhile is not deleted without a word.
            if (!sameProperties(*now, before)) {
                *refusal = changedElsewhereText(before.SubjectName_c);
                return {};
            }
            result.erase(now);
        }
    }

    // The order: the window's when it moved subjects it read, the stored one otherwise; added subjects follow the
    // subject before them in the window.
    QList<int> loadedOrder, editedOrder;
    for (int id : idsOf(loaded))
        if (editedIds.contains(id))
            loadedOrder << id;
    for (int id : editedIds)
        if (loadedById.contains(id))
            editedOrder << id;
    QList<int> order;
    if (loadedOrder != editedOrder) {
        for (int id : editedOrder)
            if (result.contains(id))
                order << id;
        for (const TSubjectInfo& s : stored)
            if (result.contains(s.ID) && !order.contains(s.ID))
                order << s.ID;
    } else {
        for (const TSubjectInfo& s : stored)
            if (result.contains(s.ID))
                order << s.ID;
    }
    // Added subjects go by keys no stored row has: their window IDs may be stored IDs of rows added elsewhere.
    const auto keyOf = [&](int i) { return loadedById.contains(edited[i].ID) ? edited[i].ID : -100 - i; };
    for (int i = 0; i < edited.size(); ++i) {
        if (loadedById.contains(edited[i].ID))
            continue;
        int at = 0;
        for (int j = i - 1; j >= 0; --j)
            if (const qsizetype before = order.indexOf(keyOf(j)); before >= 0) {
                at = int(before) + 1;
                break;
            }
        order.insert(at, keyOf(i));
        result.insert(keyOf(i), edited[i]);
    }

    QList<TSubjectInfo> merged;
    QSet<QString> names;
    for (int id : order) {
        const TSubjectInfo& s = result[id];
        if (names.contains(nameKey(s.SubjectName_c))) {
            *refusal = changedElsewhereText(s.SubjectName_c);
            return {};
        }
        names.insert(nameKey(s.SubjectName_c));
        merged << s;
    }
    return merged;
}

} // namespace

bool SubjectsEdited(const QList<TSubjectInfo>& loaded, const QList<TSubjectInfo>& edited) {
    if (loaded.size() != edited.size())
        return true;
    for (qsizetype i = 0; i < loaded.size(); ++i)
        if (loaded[i].ID != edited[i].ID || !sameProperties(loaded[i], edited[i]))
            return true;
    return false;
}

void SaveSubjects(const QSqlDatabase& data, const TExamInfo& exam, const QList<TSubjectInfo>& subjects) {
    db::Transaction transaction(data);
    writeSubjects(data, exam, subjects);
    transaction.commit();
}

QString SaveSubjectEdits(const QSqlDatabase& data, const TExamInfo& exam, const QList<TSubjectInfo>& loaded,
                         const QList<TSubjectInfo>& edited) {
    db::Transaction transaction(data);
    QString refusal;
    const QList<TSubjectInfo> merged = mergeSubjectEdits(loaded, edited, ExamSubjects(data, exam.ID), &refusal);
    if (!refusal.isEmpty())
        return refusal;
    if (const int faulty = FirstFaultyFormula(merged); faulty >= 0)
        return FaultyFormulaText(merged[faulty].SubjectName_c);
    writeSubjects(data, exam, merged);
    transaction.commit();
    return {};
}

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

QString FaultyFormulaText(const QString& subjectName) {
    return QStringLiteral("科目 “") + subjectName + QStringLiteral("” 的计算公式或条件定义有误，请重新设置！");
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

} // namespace grades

namespace grades {

QString ChangedElsewhereText(const QString& what) {
    return what +
           QStringLiteral("在打开本窗口以后已被其他程序修改，不能保存这里的修改！\r\r请取消后重新打开本窗口再设置。");
}

QString MemoText(const QString& plainText) {
    if (plainText.isEmpty())
        return {};
    QString text;
    for (const QString& line : plainText.split('\n'))
        text += line + '\n';
    return text;
}

} // namespace grades
