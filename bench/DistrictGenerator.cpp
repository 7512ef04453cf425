#include "bench/DistrictGenerator.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"

#include <cstdio>
#include <stdexcept>

QString makeBenchInstall(const QString& dir, const DistrictSize& size) {
    QString error;
    if (!install_setup::setup(dir, "bench", &error))
        throw std::runtime_error(error.toStdString());
    const QString path = dir + "/Datas/Quilldata.mdb";
    {
        QSqlDatabase data = db::openDatabase("bench-generate", path, &error);
        if (!data.isOpen())
            throw std::runtime_error(error.toStdString());
        generateDistrict(data, size);
    }
    db::closeDatabase("bench-generate");
    return path;
}

void printBenchLine(const QString& name, double value, const QString& unit, double baseline) {
    std::printf("bench %s: %.3f %s, %.2f x baseline\n", name.toUtf8().constData(), value, unit.toUtf8().constData(),
                baseline > 0 ? value / baseline : 0.0);
    std::fflush(stdout);
}
