/*
 * Implements Rollkeep's data module and its start-up work. The constructor binds the shared
 * queries to the data connection and makes the first instance the global LDmlF. afterConnect
 * upgrades the installation and marks the class structure's top level. GetStudentFieldList turns
 * the student table's dictionary rows into a field list.
 */
#include "rollkeep/base/LDml.h"

#include "common/setup/InstallSetup.h"
#include "common/setup/SchemaUpgrade.h"
#include "common/setup/StartupSchema.h"

#include <QSqlQuery>

void SetTopLevelClassKind(const QSqlDatabase& connection, int kind) {
    // Any kind other than -2 or -1 returns before the statement is built, so only those two values
    // are ever formatted into it.
    if (kind != -2 && kind != -1)
        return;
    db::run(connection, QString("Update XClassStru Set CodeKind= %1 Where CodeLevel = 1").arg(kind));
}

namespace rollkeep {

TLDmlF* LDmlF = nullptr;

TLDmlF::TLDmlF(const QString& appDir, QObject* parent) : TLDmlBase(appDir, parent) {
    const QString c = dataConnectionName();
    LQyDataDict_TblInfo = DbQuery(c, "Select * from XDataDict\nWhere TableName=:ATableName\nOrder by FieldIndex");
    LQyStates = DbQuery(c, "Select * from XCodeData\nwhere CodeTypeName = '学生状态' and CodeValue<>'#Keep Kind#'");
    LQyStateSet = DbQuery(c, "Select * from XStateSet");
    LQyExams = DbQuery(c, "Select * from CExam");
    LClearData = DbQuery(c);
    // Only the first module becomes the global, and the destructor clears it only for that same
    // instance, so a later module neither takes it over nor clears it.
    if (!LDmlF)
        LDmlF = this;
}

TLDmlF::~TLDmlF() {
    if (LDmlF == this)
        LDmlF = nullptr;
}

QStringList TLDmlF::laidOutFiles() const {
    return install_setup::laidOutFiles(AppDir);
}

void TLDmlF::afterConnect() {
    schema_upgrade::upgradeInstall(ADOConnSys(), ADOConnTeacher(), upgradeWaitNotice());
    SetTopLevelClassKind(ADOConnTeacher(), -2);
    EnsureExtraTables(&LClearData, ADOConnTeacher());
}

QString TLDmlF::GetStudentFieldList(const QString& prefix) {
    LQyDataDict_TblInfo.setParam("ATableName", "XStudents");
    LQyDataDict_TblInfo.open();
    QSqlQuery& q = LQyDataDict_TblInfo.query();
    QStringList names;
    while (q.next()) {
        QString name = q.value("FieldName").toString();
        // The photo column is skipped. For example, dictionary rows StudentNo, Photo, Name with
        // prefix "S." give "S.StudentNo,S.Name".
        if (name != "Photo")
            names << prefix + name;
    }
    LQyDataDict_TblInfo.close();
    return names.join(',');
}

} // namespace rollkeep
