/*
 * Creates, at start-up, each extra table and view of the sign-up and health records that the
 * connected database lacks. EnsureExtraTables reads the database's table names once and walks the
 * fixed list from extraObjects in order. For each missing object it runs that object's statements
 * on the given command, bound to the connection by name, inside one transaction. An object whose
 * name is already present is skipped whole.
 */
#include "common/setup/StartupSchema.h"

namespace {
// One object to create: its name decides whether it is present, and its statements make it.
struct ExtraObject {
    const char* name;
    // The first statement creates the table or view and any following ones create its indexes.
    QStringList statements;
};

// The objects and their statements, in the order they are created. Index names carry their table's name,
// since SQLite wants index names unique in the whole database. Text columns compare without letter case, as those
// of the installed schema do.
const QList<ExtraObject>& extraObjects() {
    // Built once on first call. Each view comes after the tables it reads, so a database lacking
    // all six gets XHealth before VHealth and XSign_Up before VSign_Up.
    static const QList<ExtraObject> objects = {
        {"ZSign",
         {"CREATE TABLE ZSign (ID INTEGER PRIMARY KEY AUTOINCREMENT, SignName TEXT COLLATE NOCASE Null, "
          "ExamName TEXT COLLATE NOCASE Null, TExamName TEXT COLLATE NOCASE Null, "
          "WExamName TEXT COLLATE NOCASE Null, LExamName TEXT COLLATE NOCASE Null)"}},
        {"ZSignTable",
         {"CREATE TABLE ZSignTable (ID INTEGER PRIMARY KEY AUTOINCREMENT, SignID INTEGER Default -1, "
          "ClassID INTEGER Default 0, StudentNo TEXT COLLATE NOCASE Null, Name TEXT COLLATE NOCASE Null, "
          "ExamNumber TEXT COLLATE NOCASE Null, TExamNumber TEXT COLLATE NOCASE Null, "
          "WExamNumber TEXT COLLATE NOCASE Null, LExamNumber TEXT COLLATE NOCASE Null, Sex TEXT COLLATE NOCASE Null, "
          "BornDate TEXT COLLATE NOCASE, MsgPlace TEXT COLLATE NOCASE Null, GradNumber INTEGER, "
          "StudentType TEXT COLLATE NOCASE, SignType TEXT COLLATE NOCASE Null, LWish1 TEXT COLLATE NOCASE Null, "
          "LWish2 TEXT COLLATE NOCASE Null, LWish3 TEXT COLLATE NOCASE Null, LWish4 TEXT COLLATE NOCASE Null, "
          "Wish1 TEXT COLLATE NOCASE Null, Wish2 TEXT COLLATE NOCASE Null, Wish3 TEXT COLLATE NOCASE Null, "
          "Wish4 TEXT COLLATE NOCASE Null)",
          "CREATE INDEX ZSignTable_SignID ON ZSignTable (SignID)",
          "CREATE INDEX ZSignTable_ClassID ON ZSignTable (ClassID)",
          "CREATE INDEX ZSignTable_StudentNo ON ZSignTable (StudentNo)",
          "CREATE INDEX ZSignTable_Sex ON ZSignTable (Sex)"}},
        {"XSign_Up",
         {"CREATE TABLE XSign_Up (ID INTEGER PRIMARY KEY AUTOINCREMENT, StudentID INTEGER Default -1, "
          "Year1_UpTerm TEXT COLLATE NOCASE Null, Year1_DownTerm TEXT COLLATE NOCASE Null, "
          "Year2_UpTerm TEXT COLLATE NOCASE Null, Year2_DownTerm TEXT COLLATE NOCASE Null, "
          "Year3_UpTerm TEXT COLLATE NOCASE Null, Year3_DownTerm TEXT COLLATE NOCASE Null, "
          "Year4_UpTerm TEXT COLLATE NOCASE Null, Year4_DownTerm TEXT COLLATE NOCASE Null, "
          "Year5_UpTerm TEXT COLLATE NOCASE Null, Year5_DownTerm TEXT COLLATE NOCASE Null, "
          "Year6_UpTerm TEXT COLLATE NOCASE Null, Year6_DownTerm TEXT COLLATE NOCASE Null)",
          "CREATE INDEX XSign_Up_StudentID ON XSign_Up (StudentID)"}},
        {"XHealth",
         {"CREATE TABLE XHealth (ID INTEGER PRIMARY KEY AUTOINCREMENT, StudentID INTEGER Default -0, "
          "AcademicYear TEXT COLLATE NOCASE Null, Term TEXT COLLATE NOCASE Null, SG_Stature TEXT COLLATE NOCASE Null, "
          "TZ_Avoirdupois TEXT COLLATE NOCASE Null, SL_Eye_Left TEXT COLLATE NOCASE Null, "
          "SL_Eye_Right TEXT COLLATE NOCASE Null, XW_Circumference TEXT COLLATE NOCASE Null, "
          "FHL_Vital_capacity TEXT COLLATE NOCASE Null, LC_Age_Tooth TEXT COLLATE NOCASE Null, "
          "H_Note TEXT COLLATE NOCASE Null)",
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
    // A reference to the static list, which lives until the program ends.
    return objects;
}
} // namespace

void EnsureExtraTables(DbQuery* command, const QSqlDatabase& connection) {
    // A null command, an invalid connection or a closed one returns before anything is read or
    // written.
    if (!command || !connection.isValid() || !connection.isOpen())
        return;
    // The list is read once: only the presence of a table decides, never its columns or indexes. Each object
    // is created with its indexes in a transaction of its own, so a failed index leaves no table behind and the
    // whole object is made again at the next start.
    const QStringList existing = db::tableNames(connection);
    // Binds the command to this connection by its name, so every statement below runs on that
    // database.
    command->setConnection(connection.connectionName());
    for (const ExtraObject& object : extraObjects()) {
        // SQLite table names ignore letter case, so "zsign" in the list also counts as ZSign.
        // Example: with ZSign and ZSignTable present, the loop skips both and creates XSign_Up,
        // XHealth and the two views.
        if (existing.contains(QString::fromLatin1(object.name), Qt::CaseInsensitive))
            continue;
        db::Transaction transaction(connection);
        for (const QString& statement : object.statements) {
            command->setSql(statement);
            // Throws DbError on a failing statement. The exception leaves the loop before commit,
            // and the objects created before it stay.
            command->execSql();
        }
        transaction.commit();
    }
}
