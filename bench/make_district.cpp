#include "bench/BenchDistrict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // --grades: Markkeep's part too (the subject template, an examination of the sixth grades with scores, a
    // sign-up register).
    const bool grades = args.removeAll("--grades") > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make_district [--grades] <install folder> [schools] [students]\n");
        return 2;
    }
    DistrictSize size;
    size.grades = grades;
    if (args.size() > 2)
        size.schools = qMax(1, args[2].toInt());
    if (args.size() > 3)
        size.students = qMax(1, args[3].toInt());
    QElapsedTimer t;
    t.start();
    makeBenchInstall(args[1], size);
    std::printf("district of %d schools and %d students made in %lld ms\n", size.schools, size.students,
                static_cast<long long>(t.elapsed()));
    return 0;
}
