// Grade and sign-up transfer files: SQLite databases of one examination or register, written and read.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

// Grade and sign-up transfer files: plain SQLite databases holding one examination or one sign-up register of
// chosen units, written by one installation and read by another.
//
// A file is always built new, holding only the rows it must carry, under a temporary name beside the target that
// takes the target's place once the file is complete: a failed export leaves no file behind and an existing target
// as it was. A file to import is opened on a connection of its own, read-only, and checked to be a transfer file of
// the expected kind before anything is read from it.
namespace grades {

// A transfer that could not be done; message() is the program's text for the user, cause() what went wrong.
class GradeTransferError : public std::runtime_error {
public:
    explicit GradeTransferError(const QString& message, const QString& cause = QString())
        : std::runtime_error(message.toStdString()), message_(message), cause_(cause) {}
    QString message() const { return message_; }
    QString cause() const { return cause_; }

private:
    QString message_;
    QString cause_;
};

// The unit codes an export keeps: each chosen unit, every unit whose UnitCode begins with it, and every unit
// above it (by ParentCode) up to the unit of level 1. Each code once, in that order.
QStringList KeptUnitCodes(const QSqlDatabase& data, const QStringList& chosenUnits);

// One table of a transfer file: the rows of the local table that condition selects. The condition may use the
// file's tables already written (main.XClassStru and the like) and the named parameters of the build.
struct TransferTable {
    QString table;
    QString condition; // empty: every row
};

// Builds a transfer file at target from the data database at dataPath: XClassStru with the kept units of
// chosenUnits, then the tables in order, each made as the data database defines it (with its indexes); the target's
// folder is made again when missing. Throws GradeTransferError; target is then as it was before. A target the
// programs may not write (data_files::writeRefusal), checked before the file is built and again as it takes the
// target's place, is refused with that text as message.
void BuildTransferFile(const QString& dataPath, const QString& target, const QStringList& chosenUnits,
                       const QList<TransferTable>& tables, const QVariantMap& params);

// The grade export: the examination's row, its subjects, its teacher rows of kept classes, the teacher list, the
// kept units and the rows of its score table whose class is kept.
void ExportGradeFile(const QString& dataPath, const QString& target, int examId, const QString& gradeTable,
                     const QStringList& chosenUnits);
// The sign-up export: the register's row, its rows of kept classes and the kept units.
void ExportSignUpFile(const QString& dataPath, const QString& target, int signId, const QStringList& chosenUnits);

// The message of a file that is no transfer file of the kind wanted.
QString notTransferFileMessage();

// A transfer file opened for reading on a connection of its own; closed with the object.
class TransferSource {
public:
    TransferSource() = default;
    ~TransferSource();
    TransferSource(const TransferSource&) = delete;
    TransferSource& operator=(const TransferSource&) = delete;

    // Opens a grade transfer file: an SQLite file with tables only (no view or trigger), holding CExam with one
    // examination, CSubjects, CTeachers and XClassStru with the columns the import reads, and the score table the
    // examination names ("CGradeScore" + its ID). Throws GradeTransferError with notTransferFileMessage() otherwise.
    void openGradeFile(const QString& path);
    // Opens a sign-up transfer file: tables only, ZSignTable and XClassStru with the columns the import reads.
    void openSignUpFile(const QString& path);
    void close();

    bool isOpen() const { return !connection_.isEmpty(); }
    QSqlDatabase database() const;
    QString path() const { return path_; }
    // The grade file's score table and its subject columns (every column after the fixed ones), in order.
    QString scoreTable() const { return scoreTable_; }
    QStringList subjectColumns() const { return subjectColumns_; }

private:
    void open(const QString& path, const QMap<QString, QStringList>& required);

    QString connection_;
    QString path_;
    QString scoreTable_;
    QStringList subjectColumns_;
};

// A column of the file's score table and the local column it goes to (empty: not imported).
struct SubjectMapping {
    QString source;
    QString target;
};

// The local score table's subject columns (every column after the fixed ones), in order.
QStringList LocalSubjectColumns(const QSqlDatabase& data, const QString& gradeTable);
// The automatic map: each source column to the local column of the same name (letter case aside), or to none.
QList<SubjectMapping> AutomaticSubjectMap(const QStringList& sourceColumns, const QStringList& localColumns);

// What an import tells while it runs: a log line with its image (0 information, 1 success, 2 failure, -1 none),
// the length of the part now running and the step reached in it.
struct TransferLog {
    std::function<void(const QString&, int)> line;
    std::function<void(int)> maximum;
    std::function<void(int)> step;
};

// The statement that updates one row (":ID") of a table (a quoted name): the fixed assignments (such as
// "SignID=:SignID") and then each of the quoted columns from ":V0", ":V1", ... in order.
QString RowUpdateStatement(const QString& quotedTable, const QStringList& fixedAssignments,
                           const QStringList& quotedColumns);
// Runs such a statement for one row in a transaction of its own: values go to ":V0", ":V1", ..., fixed holds the
// other parameters. Throws DbError, changing nothing.
void UpdateRow(const QSqlDatabase& data, const QString& statement, const QVariant& id, const QVariantList& values,
               const QVariantMap& fixed = {});

// Writes imported scores into rows of an examination's score table (a quoted name), each row in one transaction with
// its computed subjects computed anew from them, as the exam centre computes them; a computed subject among the
// columns written keeps the value written. Throws DbError, from the constructor when a formula or condition does not
// pass its check.
class ScoreRowWriter {
public:
    ScoreRowWriter(const QSqlDatabase& data, int examId, const QString& quotedTable, const QStringList& columns);
    // The columns' values go to the row, in the columns' order.
    void write(const QVariant& id, const QVariantList& values) const;

private:
    QSqlDatabase data_;
    QString update_;
    QStringList compute_;
};

// The target of a grade import: the local examination.
struct GradeImportTarget {
    int examId = -2;
    QString examName;
    QString gradeTable;
};

// Imports the scores of the file into the local score table by StudentNo, each student in one transaction, then
// the teachers of the file's classes into the examination's teacher rows in one transaction. Only mapped subject
// columns of the local score table, the computed subjects of the students written and the names and codes of
// existing teacher rows change; a score goes into a local scored subject rounded to its decimals, into an assessed
// one as text. Throws DbError when a statement fails: the students done before stay done.
void ImportGradeFile(const QSqlDatabase& data, const TransferSource& source, const GradeImportTarget& target,
                     const QList<SubjectMapping>& map, const TransferLog& log);

// The target of a sign-up import: the local register.
struct SignUpImportTarget {
    int signId = -2;
    QString signName;
};

// Imports the rows of the file's ZSignTable into the local register by StudentNo, each in one transaction: the row
// goes to the register and to the local class of the file's class (by UnitCode) and takes every other column of the
// file that the local table has. Throws DbError as the grade import does.
void ImportSignUpFile(const QSqlDatabase& data, const TransferSource& source, const SignUpImportTarget& target,
                      const TransferLog& log);

} // namespace grades
