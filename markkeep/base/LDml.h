// Markkeep's data module: both connections, the shared grade queries, schema changes and start-up work.
#pragma once

#include "common/core/LDmlBase.h"

namespace markkeep {

// Markkeep's data module: both connections, the queries the grade windows share, the command every statement
// that changes the schema runs through, and the start-up schema work.
class TLDmlF : public TLDmlBase {
    Q_OBJECT
public:
    explicit TLDmlF(const QString& appDir = QString(), QObject* parent = nullptr);
    ~TLDmlF() override;

    // The statistics settings file (System/SysConfig.Ini).
    QString SysConfigFile;

    DbQuery LQySubjects;      // the subjects of the examination :AExamID, in their order
    DbQuery LQyExams;         // every examination
    DbQuery ADOCmdCreateExpr; // runs the statements that make, change and drop tables
    DbQuery LTeachers;        // the subject teachers of the examination :AExamID
    DbQuery LTeacherSet;      // the teacher list
    DbQuery DQySignTable;     // the sign-up centre's register rows
    DbQuery DQySigns;         // every sign-up register

protected:
    QString programName() const override { return QStringLiteral("Markkeep"); }
    QString totalsFolderName() const override { return QStringLiteral("GradeTotals"); }
    QStringList laidOutFiles() const override;
    void afterConnect() override;
};

extern TLDmlF* LDmlF;

// The start-up schema work of Markkeep, in one transaction: the shared sign-up, health and record tables, then
// the promotion-exam ratio of the class structure (ExamQuotiety, 1 for every unit) when the column is missing.
// Does nothing when the connection is not open. Throws DbError; nothing is changed then.
void UpgradeGradeSchema(DbQuery& command, const QSqlDatabase& connection);

} // namespace markkeep
