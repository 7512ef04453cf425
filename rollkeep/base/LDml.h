// Rollkeep's data module: both connections, the shared queries and the start-up schema work.
#pragma once

#include "common/core/LDmlBase.h"
#include "platform/DataSet.h"

// Every row of level 1 of the class structure becomes a top node (kind -2) or a school (kind -1); any other
// kind does nothing.
void SetTopLevelClassKind(const QSqlDatabase& connection, int kind);

namespace rollkeep {

// Rollkeep's data module: both connections, the shared queries and the start-up schema work.
class TLDmlF : public TLDmlBase {
    Q_OBJECT
public:
    explicit TLDmlF(const QString& appDir = QString(), QObject* parent = nullptr);
    ~TLDmlF() override;

    DbQuery LQyDataDict_TblInfo; // the data dictionary's rows of the table :ATableName, in their order
    DbQuery LQyStates;           // the student states of the code table
    DbQuery LQyStateSet;         // the state settings
    DbQuery LQyExams;            // every examination
    DbQuery LClearData;          // runs the start-up schema work

    // The student-card set and the health-card set, each filled by its card window with a statement of its own.
    DataSet CDSetKpMg;
    DataSet CDS_JKGL;

    // The program has no use for further shared queries and sets of this module: the windows run their own
    // statements, and the card windows write their sets' changes themselves. So ADOQyClassSet, ADOQyRole,
    // ADOQyToShl, ADOQyStudents, LQyOverStudents, ADOQyToSchl, AdoQyStudent, ADOQyKpMg, AdoQyRCMlg,
    // AdoQyUnConvty, DTempQuery, ADOQyStuKp, DQueryTemp, ADOQy_JKGL, CDSetKpMgSave and CDS_JKGLSave are not here.

    // Comma-separated field names of the student table in dictionary order, without the photo column, each
    // preceded by prefix ("" or "S."). Empty when the dictionary has no such row.
    QString GetStudentFieldList(const QString& prefix);

protected:
    QString programName() const override { return QStringLiteral("Rollkeep"); }
    QStringList laidOutFiles() const override;
    void afterConnect() override;
};

extern TLDmlF* LDmlF;

} // namespace rollkeep
