/*
 * Sets up Markkeep's data module and its start-up schema work. The constructor prepares the shared
 * grade queries on the data connection and makes the first module built the global LDmlF. The
 * destructor closes those queries and clears the global only when it still points at this module.
 * Once the connections are open, afterConnect runs the shared install upgrade first and then
 * UpgradeGradeSchema, which adds the missing ExamQuotiety column inside one transaction.
 */
#include "markkeep/base/LDml.h"

#include "common/setup/InstallSetup.h"
#include "common/setup/SchemaUpgrade.h"
#include "common/setup/StartupSchema.h"

namespace markkeep {

TLDmlF* LDmlF = nullptr;

TLDmlF::TLDmlF(const QString& appDir, QObject* parent) : TLDmlBase(appDir, parent) {
    SysConfigFile = AppDir + "System/SysConfig.Ini";
    const QString c = dataConnectionName();
    LQySubjects = DbQuery(c, "Select * From CSubjects where ExamID=:AExamID\norder by SubjectIndex");
    LQyExams = DbQuery(c, "Select * from CExam");
    ADOCmdCreateExpr = DbQuery(c);
    LTeachers = DbQuery(c, "Select * From CTeachers\nwhere ExamID = :AExamID");
    LTeacherSet = DbQuery(c, "Select * from CTeacherCode");
    DQySignTable = DbQuery(c);
    DQySigns = DbQuery(c, "Select * from ZSign");
    // Only the first module built becomes LDmlF; any later one leaves the global as it is.
    if (!LDmlF)
        LDmlF = this;
}

TLDmlF::~TLDmlF() {
    for (DbQuery* q : {&LQySubjects, &LQyExams, &ADOCmdCreateExpr, &LTeachers, &LTeacherSet, &DQySignTable, &DQySigns})
        q->close();
    // The global is cleared only when it is this module, so destroying a second module keeps the
    // first one reachable.
    if (LDmlF == this)
        LDmlF = nullptr;
}

QStringList TLDmlF::laidOutFiles() const {
    return install_setup::laidOutFiles(AppDir);
}

void TLDmlF::afterConnect() {
    schema_upgrade::upgradeInstall(ADOConnSys(), ADOConnTeacher(), upgradeWaitNotice());
    UpgradeGradeSchema(ADOCmdCreateExpr, ADOConnTeacher());
}

void UpgradeGradeSchema(DbQuery& command, const QSqlDatabase& connection) {
    if (!connection.isValid() || !connection.isOpen())
        return;
    // The commit at the end is reached only when every step before it ran without throwing.
    db::Transaction transaction(connection);
    EnsureExtraTables(&command, connection);
    // Markkeep's own start-up step, checked at each of its starts: the installed schema has the column, so only a
    // database made before it is changed here.
    if (db::tableExists(connection, "XClassStru") &&
        !db::columnNames(connection, "XClassStru").contains("ExamQuotiety", Qt::CaseInsensitive)) {
        // The command is pointed at the given connection before its statements run, since it may
        // have been built on another one.
        command.setConnection(connection.connectionName());
        command.setSql("Alter Table XClassStru add ExamQuotiety Float Default 1");
        command.execSql();
        // Existing rows are set to 1 explicitly rather than left to the column default.
        command.setSql("Update XClassStru Set ExamQuotiety = 1");
        command.execSql();
    }
    transaction.commit();
}

} // namespace markkeep
