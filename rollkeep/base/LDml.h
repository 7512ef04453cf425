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

    DbQuery ADOQyClassSet;
    DbQuery ADOQyRole;
    DbQuery ADOQyToShl;
    DbQuery ADOQyStudents;
    DbQuery LQyDataDict_TblInfo;
    DbQuery LQyOverStudents;
    DbQuery ADOQyToSchl;
    DbQuery AdoQyStudent;
    DbQuery ADOQyKpMg;
    DbQuery AdoQyRCMlg;
    DbQuery LQyStates;
    DbQuery LQyStateSet;
    DbQuery AdoQyUnConvty;
    DbQuery DTempQuery;
    DbQuery ADOQyStuKp;
    DbQuery LQyExams;
    DbQuery LClearData;
    DbQuery DQueryTemp;
    DbQuery ADOQy_JKGL;

    // Client datasets: the card set (filled through ADOQyKpMg's text) and its save set, the health-card set
    // (through ADOQy_JKGL) and its save set.
    DataSet CDSetKpMg;
    DataSet CDSetKpMgSave;
    DataSet CDS_JKGL;
    DataSet CDS_JKGLSave;

    // Comma-separated field names of the student table in dictionary order, without the photo column, each
    // preceded by prefix ("" or "S."). Empty when the dictionary has no such row.
    QString GetStudentFieldList(const QString& prefix);

protected:
    QString programName() const override { return QStringLiteral("Rollkeep"); }
    void afterConnect() override;
};

extern TLDmlF* LDmlF;

} // namespace rollkeep
