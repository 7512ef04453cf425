#include "bench/DistrictGenerator.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"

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
