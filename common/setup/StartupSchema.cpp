#include "common/setup/StartupSchema.h"

namespace {
struct ExtraObject {
    const char* name;
    QStringList statements;
};

// The objects and their statements, in the order they are created. Index names carry their table's name,
// since SQLite wants index names unique in the whole database.
const QList<ExtraObject>& extraObjects() {
    static const QList<ExtraObject> objects = {
        {"ZSign",
         {"CREATE TABLE ZSign (ID INTEGER PRIMARY KEY AUTOINCREMENT, SignName TEXT Null, ExamName TEXT Null, "
          "TExamName TEXT Null, WExamName TEXT Null, LExamName TEXT Null)"}},
        {"ZSignTable",
         {"CREATE TABLE ZSignTable (ID INTEGER PRIMARY KEY AUTOINCREMENT, SignID INTEGER Default -1, "
          "ClassID INTEGER Default 0, StudentNo TEXT Null, Name TEXT Null, ExamNumber TEXT Null, "
          "TExamNumber TEXT Null, WExamNumber TEXT Null, LExamNumber TEXT Null, Sex TEXT Null, BornDate TEXT, "
          "MsgPlace TEXT Null, GradNumber INTEGER, StudentType TEXT, SignType TEXT Null, LWish1 TEXT Null, "
          "LWish2 TEXT Null, LWish3 TEXT Null, LWish4 TEXT Null, Wish1 TEXT Null, Wish2 TEXT Null, "
          "Wish3 TEXT Null, Wish4 TEXT Null)",
          "CREATE INDEX ZSignTable_SignID ON ZSignTable (SignID)",
          "CREATE INDEX ZSignTable_ClassID ON ZSignTable (ClassID)",
          "CREATE INDEX ZSignTable_StudentNo ON ZSignTable (StudentNo)",
          "CREATE INDEX ZSignTable_Sex ON ZSignTable (Sex)"}},
        {"XSign_Up",
         {"CREATE TABLE XSign_Up (ID INTEGER PRIMARY KEY AUTOINCREMENT, StudentID INTEGER Default -1, "
          "Year1_UpTerm TEXT Null, Year1_DownTerm TEXT Null, Year2_UpTerm TEXT Null, Year2_DownTerm TEXT Null, "
          "Year3_UpTerm TEXT Null, Year3_DownTerm TEXT Null, Year4_UpTerm TEXT Null, Year4_DownTerm TEXT Null, "
          "Year5_UpTerm TEXT Null, Year5_DownTerm TEXT Null, Year6_UpTerm TEXT Null, Year6_DownTerm TEXT Null)",
          "CREATE INDEX XSign_Up_StudentID ON XSign_Up (StudentID)"}},
        {"XHealth",
         {"CREATE TABLE XHealth (ID INTEGER PRIMARY KEY AUTOINCREMENT, StudentID INTEGER Default -0, "
          "AcademicYear TEXT Null, Term TEXT Null, SG_Stature TEXT Null, TZ_Avoirdupois TEXT Null, "
          "SL_Eye_Left TEXT Null, SL_Eye_Right TEXT Null, XW_Circumference TEXT Null, "
          "FHL_Vital_capacity TEXT Null, LC_Age_Tooth TEXT Null, H_Note TEXT Null)",
          "CREATE INDEX XHealth_StudentID ON XHealth (StudentID)"}},
        {"VHealth",
         {"CREATE VIEW VHealth As SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo, "
          "XHealth.ID, XHealth.StudentID, XHealth.AcademicYear, XHealth.Term, XHealth.SG_Stature, "
          "XHealth.TZ_Avoirdupois, XHealth.SL_Eye_Left, XHealth.SL_Eye_Right, XHealth.XW_Circumference, "
          "XHealth.FHL_Vital_capacity, XHealth.LC_Age_Tooth, XHealth.H_Note "
          "FROM XHealth INNER JOIN XStudents ON XHealth.StudentID=XStudents.ID"}},
        {"VSign_Up",
         {"CREATE VIEW VSign_Up As SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo, "
          "XStudents.Sex, XStudents.BornDate, XStudents.PoliticsInfo, XStudents.HouseholderName, "
          "XStudents.HomeAddress, XSign_Up.ID, XSign_Up.StudentID, XSign_Up.Year1_UpTerm, "
          "XSign_Up.Year1_DownTerm, XSign_Up.Year2_UpTerm, XSign_Up.Year2_DownTerm, XSign_Up.Year3_UpTerm, "
          "XSign_Up.Year3_DownTerm, XSign_Up.Year4_UpTerm, XSign_Up.Year4_DownTerm, XSign_Up.Year5_UpTerm, "
          "XSign_Up.Year5_DownTerm, XSign_Up.Year6_UpTerm, XSign_Up.Year6_DownTerm "
          "FROM XSign_Up INNER JOIN XStudents ON XSign_Up.StudentID=XStudents.ID"}},
    };
    return objects;
}
} // namespace

void EnsureExtraTables(DbQuery* command, const QSqlDatabase& connection) {
    if (!command || !connection.isValid() || !connection.isOpen())
        return;
    // The list is read once: only the presence of a table decides, never its columns or indexes. Each object
    // is created with its indexes in a transaction of its own, so a failed index leaves no table behind and the
    // whole object is made again at the next start.
    const QStringList existing = db::tableNames(connection);
    command->setConnection(connection.connectionName());
    for (const ExtraObject& object : extraObjects()) {
        if (existing.contains(QString::fromLatin1(object.name), Qt::CaseInsensitive))
            continue;
        db::Transaction transaction(connection);
        for (const QString& statement : object.statements) {
            command->setSql(statement);
            command->execSql();
        }
        transaction.commit();
    }
}
