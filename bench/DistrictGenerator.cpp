/*
 * Prepares a benchmark install. Install setup creates the folder, a temporary connection fills its
 * data database with a generated district, and Rollkeep's data module then opens it with scripted
 * message boxes.
 */
#include "bench/DistrictGenerator.h"

#include "common/setup/InstallSetup.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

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
        // The counts returned by the generator are discarded here.
        generateDistrict(data, size);
    }
    db::closeDatabase("bench-generate");
    return path;
}

void chooseBenchPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::unique_ptr<rollkeep::TLDmlF> openBenchDistrict(const QString& dir, const DistrictSize& size) {
    dialog_script::setScripted(true);
    makeBenchInstall(dir, size);
    auto dml = std::make_unique<rollkeep::TLDmlF>(dir);
    if (dml->DataModuleCreate())
        return dml;
    // Reports why the module did not open, then returns null.
    std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dialog_script::lastText()));
    return nullptr;
}
