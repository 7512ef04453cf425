/*
 * Builds the district that benchmarks run on. The size comes from environment variables. Install
 * setup creates a fresh folder, the district generator fills its data database through a
 * short-lived connection, and then a program's data module opens it. It also supplies a
 * reproducible district-wide examination and the lists of schools and classes, with student
 * counts, that benchmarks pick their units from. chooseBenchPlatform must run before any
 * QApplication exists. BenchDistrict ensures this by constructing its platform_ member first.
 */
#include "bench/BenchDistrict.h"

#include "common/core/UnitCodeRange.h"
#include "common/setup/InstallSetup.h"
#include "grades/ExamStore.h"
#include "markkeep/base/LDml.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include <QSqlQuery>
#include <cstdio>

#include <stdexcept>

DistrictSize benchDistrictSize() {
    DistrictSize size;
    bool ok = false;
    // A value that is not an integer, or is 0 or below, keeps the default. For example, "abc" sets
    // ok to false and "0" gives n = 0, and both leave size.schools unchanged.
    if (const int n = qEnvironmentVariableIntValue("QUILLMARK_BENCH_SCHOOLS", &ok); ok && n > 0)
        size.schools = n;
    if (const int n = qEnvironmentVariableIntValue("QUILLMARK_BENCH_STUDENTS", &ok); ok && n > 0)
        size.students = n;
    return size;
}

QString makeBenchInstall(const QString& dir, const DistrictSize& size) {
    QString error;
    if (!install_setup::setup(dir, "bench", &error))
        throw std::runtime_error(error.toStdString());
    const QString path = dir + "/Datas/Quilldata.mdb";
    {
        QSqlDatabase data = db::openDatabase("bench-generate", path, &error);
        if (!data.isOpen())
            throw std::runtime_error(error.toStdString());
        const GeneratedDistrict made = generateDistrict(data, size);
        std::printf("district: %d schools, %d classes, %d students\n", size.schools, made.classes, made.students);
        std::fflush(stdout);
    }
    db::closeDatabase("bench-generate");
    return path;
}

void chooseBenchPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

template <class DataModule> std::unique_ptr<DataModule> openWith(const QString& dir, const DistrictSize& size) {
    // Message boxes are switched to scripted mode before the data module is made, so that on
    // failure its text can be read back through lastText.
    dialog_script::setScripted(true);
    makeBenchInstall(dir, size);
    auto dml = std::make_unique<DataModule>(dir);
    if (dml->DataModuleCreate())
        return dml;
    std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dialog_script::lastText()));
    return nullptr;
}

} // namespace

std::unique_ptr<rollkeep::TLDmlF> openBenchDistrict(const QString& dir, const DistrictSize& size) {
    return openWith<rollkeep::TLDmlF>(dir, size);
}

template <class DataModule>
BenchDistrict<DataModule>::BenchDistrict(int& argc, char** argv, const DistrictSize& size)
    : app(argc, argv), dml(openWith<DataModule>(dir.path(), size)) {}

template <class DataModule> BenchDistrict<DataModule>::~BenchDistrict() = default;

// Explicit instantiations for the two data modules. The template's constructor is defined only in
// this source, so any other DataModule would not link.
template class BenchDistrict<rollkeep::TLDmlF>;
template class BenchDistrict<markkeep::TLDmlF>;

QSqlDatabase openBenchData(const QString& connection, const QString& path) {
    QString error;
    QSqlDatabase data = db::openDatabase(connection, path, &error);
    if (!data.isOpen())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return data;
}

int generateDistrictExam(const QSqlDatabase& data) {
    const char* const subjects[] = {"语文", "数学", "英语"};
    // Removing the ExamID -1 subjects first means a rerun replaces the three rows instead of
    // adding to them.
    db::run(data, "DELETE FROM CSubjects WHERE ExamID = -1");
    for (int i = 0; i < int(std::size(subjects)); ++i)
        db::run(data,
                "INSERT INTO CSubjects (ExamID, SubjectIndex, SubjectName, SubjectName_c, SubjectKind, InputKind) "
                "VALUES (-1, :I, :N, :C, 0, 0)",
                {{"I", i}, {"N", QString("Subject%1").arg(i)}, {"C", QString::fromUtf8(subjects[i])}});
    grades::NewExamSetup setup;
    setup.name = QString::fromUtf8("全区统考");
    // Every distinct student state is collected, so students of all states take part.
    QSqlQuery states = db::run(data, "SELECT DISTINCT State FROM XStudents");
    while (states.next())
        setup.states << states.value(0).toInt();
    // Takes the UnitCode of the first unit with CodeKind -2 as the examination's only unit code.
    setup.unitCodes = {db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind = -2").toString()};
    // The scores below use StudentID. For ID 100: 语文 = 3711 % 101 = 75, 数学 is NULL because 100 %
    // 50 = 0, and 英语 = 7103 % 101 = 33. Each % 101 keeps scores between 0 and 100.
    const int id = grades::CreateExam(data, setup);
    // Scores from 0 to 100 spread over the students by their IDs.
    db::run(data,
            QString::fromUtf8("UPDATE %1 SET 语文 = (StudentID * 37 + 11) % 101, "
                              "数学 = CASE WHEN StudentID % 50 = 0 THEN NULL ELSE (StudentID * 53 + 7) % 101 END, "
                              "英语 = (StudentID * 71 + 3) % 101")
                .arg(markkeep::GradeTableNameOf(id)));
    return id;
}

namespace {

QList<BenchUnit> unitsWithStudents(const QSqlDatabase& data, const QString& kindCondition, const QString& under) {
    QList<BenchUnit> units;
    // Limits the select to units inside the subtree of under, with placeholders named from
    // "Under".
    const UnitCodeRange range = unitCodeRange(under, "Under");
    QSqlQuery q = db::run(data,
                          "SELECT ID, UnitCode, UnitCode_c FROM XClassStru WHERE " + kindCondition + " AND " +
                              range.condition + " ORDER BY UnitCode",
                          range.values);
    while (q.next())
        units.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), 0});
    // A second pass, after the select is finished, counts the students of every class inside each
    // unit's own code range.
    for (BenchUnit& unit : units) {
        const UnitCodeRange own = unitCodeRange(unit.code);
        unit.students = db::scalar(data,
                                   "SELECT count(*) FROM XStudents WHERE ClassID IN (SELECT ID FROM XClassStru WHERE " +
                                       own.condition + ")",
                                   own.values)
                            .toInt();
    }
    return units;
}

} // namespace

QList<BenchUnit> benchSchools(const QSqlDatabase& data) {
    // Schools are the units with CodeKind -1. Classes, below, have CodeKind 1.
    return unitsWithStudents(data, "CodeKind = -1", {});
}

QList<BenchUnit> benchClasses(const QSqlDatabase& data, const QString& unitCode) {
    return unitsWithStudents(data, "CodeKind = 1", unitCode);
}
