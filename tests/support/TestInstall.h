#pragma once

#include "common/core/LDmlBase.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace rollkeep {
class TLDmlF;
}

namespace test {

// The administrator's password in every test install folder.
inline const char* kAdminPassword = "admin-pass";

// A fresh install folder in a temporary directory, with both databases created from the installed schema.
// The folder is made once per test program and copied for each fixture, so every test starts from the same
// clean state. Message boxes are answered by the dialog script, which each fixture clears. Errors are logged in the
// folder's own log file.
class TestInstall {
public:
    TestInstall();
    ~TestInstall();

    QString dir() const { return dir_.path() + '/'; }
    QString path(const QString& relative) const { return dir() + relative; }
    QString dataPath() const { return path("Datas/Quilldata.mdb"); }
    QString systemPath() const { return path("System/QKSystem.mdb"); }
    // The error log, which the folder's Temp folder holds while the fixture lives.
    QString logPath() const;
    QString logText() const;

    // A connection of the test's own to the data or system database (for arranging and checking rows).
    QSqlDatabase data();
    QSqlDatabase system();

    // Rollkeep's data module over this folder, created and connected (from the Rollkeep side of the test
    // support, test_support_rollkeep, which its callers link).
    std::unique_ptr<rollkeep::TLDmlF> createDml();
    // A data module of either program over this folder, created and connected.
    template <class Dml> std::unique_ptr<Dml> createDataModule() {
        auto dml = std::make_unique<Dml>(dir());
        expectCreated(*dml);
        return dml;
    }

private:
    static void expectCreated(TLDmlBase& dml);

    QTemporaryDir dir_;
    QString dataConn_;
    QString sysConn_;
};

// A small district in the data database: top node, two schools, grades, classes with number rules, students.
struct SampleDistrict {
    int topId = 0;
    int schoolA = 0, schoolB = 0;
    int gradeA1 = 0, gradeB1 = 0;
    int classA1 = 0, classA2 = 0, classB1 = 0;
    int stateInSchool = 0; // the usual state of a student on the roll
    QList<int> studentsA1;
    QList<int> studentsA2;
    QList<int> studentsB1;

    static SampleDistrict create(const QSqlDatabase& data);
};

// Every object of the database with its statement, one "type|name|sql" row each, in order.
QStringList schemaOf(const QSqlDatabase& database);

// Inserts a row into a table from column/value pairs and returns its new ID.
int insertRow(const QSqlDatabase& database, const QString& table, const QVariantMap& values);

// Inserts a class-structure row (class of 2024, three years) and returns its ID.
int insertUnit(const QSqlDatabase& data, const QString& code, const QString& parent, const QString& name, int level,
               int kind);

} // namespace test
