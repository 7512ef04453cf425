// The benchmarks' start-up around the district generator: a large district in a fresh install folder, opened.
#pragma once

// The benchmarks' side of the district generator (which lives with the setup program): a fresh install folder
// filled with a large district, opened by a program's data module, and the units and examination benchmarks use.
#include "platform/Application.h"
#include "setup/DistrictGenerator.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace rollkeep {
class TLDmlF;
}
namespace markkeep {
class TLDmlF;
}

// The size of the district the benchmarks make: QUILLMARK_BENCH_SCHOOLS schools (20 when unset) and
// QUILLMARK_BENCH_STUDENTS students (60,000 when unset), so that one run can be repeated at other sizes to see how
// the figures grow with the district.
DistrictSize benchDistrictSize();

// Makes a fresh install folder at dir (administrator password "bench") and fills it; returns the data database
// path. Says the size made on standard output.
QString makeBenchInstall(const QString& dir, const DistrictSize& size = benchDistrictSize());

// The start of a benchmark that works through Rollkeep's windows: the offscreen platform unless another is asked
// for, scripted message boxes, and a large district at dir opened by Rollkeep's data module (null after saying why
// on standard error when it does not open). Call before the QApplication is made: it sets the platform.
void chooseBenchPlatform();
std::unique_ptr<rollkeep::TLDmlF> openBenchDistrict(const QString& dir, const DistrictSize& size = benchDistrictSize());

// The start of a benchmark program that works through one of the programs' windows: the platform chosen as
// chooseBenchPlatform does, the programs' own application object (which sets how the process keeps memory), and a
// large district in a temporary install folder opened by DataModule (rollkeep::TLDmlF or markkeep::TLDmlF). dml is
// null, after saying why on standard error, when it does not open.
template <class DataModule> class BenchDistrict {
    struct Platform {
        Platform() { chooseBenchPlatform(); }
    } platform_; // before the application, which reads it

public:
    BenchDistrict(int& argc, char** argv, const DistrictSize& size = benchDistrictSize());
    ~BenchDistrict();
    Application app;
    QTemporaryDir dir;
    std::unique_ptr<DataModule> dml;
};
using RollkeepBench = BenchDistrict<rollkeep::TLDmlF>;
using MarkkeepBench = BenchDistrict<markkeep::TLDmlF>;

// The data database at path on a connection of the benchmark's own under that name; an invalid one after saying why
// on standard error when it does not open.
QSqlDatabase openBenchData(const QString& connection, const QString& path);

// A unit of a generated district found in its database: its ID, code, name and the students in its subtree.
struct BenchUnit {
    int id = 0;
    QString code;
    QString name;
    int students = 0;
};
// The schools of the district in the order of their codes, and the classes of one unit's subtree, each with its
// students counted; the benchmarks pick their units from these, never by codes of their own. Throws DbError.
QList<BenchUnit> benchSchools(const QSqlDatabase& data);
QList<BenchUnit> benchClasses(const QSqlDatabase& data, const QString& unitCode = {});

// A district-wide examination in a generated district's data database: the template's subjects replaced by
// 语文, 数学 and 英语 (default lines), every student of every state taking part, and each student's scores made from
// the student's ID, so the same district always gets the same scores (one student in fifty misses 数学). Returns
// the examination's ID. Throws DbError.
int generateDistrictExam(const QSqlDatabase& data);
