#include "gradestats/StatLookups.h"

#include "platform/Database.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace gradestats {

QString GetUnitId(const QSqlDatabase& data, const QString& unitCode) {
    const QVariant id =
        db::scalar(data, "Select ID From XClassStru Where UnitCode=:UnitCode", {{"UnitCode", unitCode}});
    return id.isValid() ? id.toString() : QStringLiteral("0");
}

bool GetUnitParent(const QSqlDatabase& data, const QString& unitId, QString* parentCode) {
    QSqlQuery q = db::run(data, "Select CodeKind, ParentCode From XClassStru Where ID=:ID", {{"ID", unitId}});
    if (!q.next()) {
        parentCode->clear();
        return false;
    }
    *parentCode = q.value(1).toString();
    return q.value(0).toInt() == 1;
}

QString GetSchoolName(const QSqlDatabase& data, const QString& unitCode) {
    QSet<QString> visited;
    QString code = unitCode;
    while (!visited.contains(code.toLower())) {
        visited.insert(code.toLower());
        QSqlQuery q = db::run(data, "Select CodeKind, ParentCode, UnitCode_c From XClassStru Where UnitCode=:UnitCode",
                              {{"UnitCode", code}});
        if (!q.next())
            return {};
        if (q.value(0).toInt() == -1)
            return q.value(2).toString();
        code = q.value(1).toString();
    }
    return {};
}

QString GetSubjectId(const QSqlDatabase& data, const QString& examId, const QString& subjectName) {
    const QVariant id = db::scalar(data, "Select ID From CSubjects Where ExamID=:ExamID and SubjectName_c=:Name",
                                   {{"ExamID", examId}, {"Name", subjectName}});
    return id.isValid() ? id.toString() : QString();
}

QString GetTeacherName(const QSqlDatabase& data, const QString& examId, const QString& classId,
                       const QString& subjectId) {
    const QVariant name = db::scalar(
        data, "Select TeacherName From CTeachers Where ExamID=:ExamID and ClassID=:ClassID And SubjectID=:SubjectID",
        {{"ExamID", examId}, {"ClassID", classId}, {"SubjectID", subjectId}});
    return name.isValid() ? name.toString() : QString();
}

QList<TSubjectListInfo> ExamSubjects(const QSqlDatabase& data, const QString& examId, int subjectKind, int manualOnly) {
    QString sql = "Select ID, SubjectName_c, SubjectDataType From CSubjects Where ExamID=:ExamID";
    QVariantMap params{{"ExamID", examId}};
    if (subjectKind != -1) {
        sql += " and SubjectKind=:Kind";
        params.insert("Kind", subjectKind);
    }
    if (manualOnly != -1)
        sql += " and (InputKind <> 1)";
    QSqlQuery q = db::run(data, sql + " Order By ID", params);
    QList<TSubjectListInfo> subjects;
    while (q.next())
        subjects.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return subjects;
}

QString ClassIdList(const QSqlDatabase& data, const QStringList& unitCodes) {
    QString ids = QStringLiteral("-1");
    if (unitCodes.isEmpty())
        return ids;
    QStringList conditions;
    QVariantMap patterns;
    for (const QString& code : unitCodes) {
        const QString name = QStringLiteral("P%1").arg(patterns.size());
        conditions << "UnitCode Like :" + name + db::kLikeEscape;
        patterns.insert(name, db::likeEscaped(code) + '%');
    }
    QSqlQuery q = db::run(
        data, "Select ID From XClassStru Where (" + conditions.join(" Or ") + ") and CodeKind=1 Order By ID", patterns);
    while (q.next())
        ids += ',' + q.value(0).toString();
    return ids;
}

QString BoundIdList(const QString& idList, QVariantList* values) {
    QStringList marks;
    for (const QString& part : idList.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong id = part.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        marks << QStringLiteral("?");
        values->append(id);
    }
    return marks.isEmpty() ? QStringLiteral("NULL") : marks.join(',');
}

QString QuotedScoreTable(const QSqlDatabase& data, const QString& gradeTableName) {
    if (gradeTableName.isEmpty() || !db::tableExists(data, gradeTableName))
        throw DbError(QStringLiteral("成绩表 %1 不存在。").arg(gradeTableName));
    return db::quoteName(gradeTableName);
}

QString QuotedScoreColumn(const QSqlDatabase& data, const QString& gradeTableName, const QString& subject) {
    if (!db::columnNames(data, gradeTableName).contains(subject, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("成绩表 %1 中没有科目 %2。").arg(gradeTableName, subject));
    return db::quoteName(subject);
}

double UnitSubjectAverage(const QSqlDatabase& data, const QString& gradeTableName, const QString& unitCode,
                          const QString& subject, const QString& stateList) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    const QString column = QuotedScoreColumn(data, gradeTableName, subject);
    QVariantList values;
    const QString classes = BoundIdList(ClassIdList(data, {unitCode}), &values);
    const QString states = BoundIdList(stateList, &values);
    QSqlQuery q = db::runList(data,
                              "Select Count(*), Sum(" + column + ") From " + table + " Where ClassID IN (" + classes +
                                  ") and State IN (" + states + ") and " + column + " is not null",
                              values);
    if (!q.next() || q.value(0).toLongLong() == 0)
        return 0;
    return q.value(1).toDouble() / q.value(0).toDouble();
}

QString ReadStudentStateText(const QSqlDatabase& system) {
    const QVariant value =
        db::scalar(system, "Select ConfigValue From SysCfg Where ConfigName=:Name", {{"Name", "TotalStudentState"}});
    return value.isValid() ? value.toString() : QString();
}

void WriteStudentStateText(const QSqlDatabase& system, const QString& text) {
    db::run(system, "UpDate SysCfg Set ConfigValue=:Value Where ConfigName=:Name",
            {{"Value", text}, {"Name", "TotalStudentState"}});
}

bool StateTextHas(const QString& stateText, const QString& stateId) {
    return stateText.contains(',' + stateId + ',');
}

QString StateTextOf(const QStringList& stateIds) {
    QString text;
    for (const QString& id : stateIds)
        text += ',' + id;
    return text + ',';
}

QString StudentStateListOf(const QString& stateText) {
    QStringList ids;
    for (const QString& part : stateText.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.join(',');
}

} // namespace gradestats
