// Writing student transfer files, for chosen classes or one per school, in protected databases.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class Progress;

// Writing student transfer files. Each file is built in a protected database's private plain copy and only the
// protected file reaches the target folder: no unprotected copy of the data is ever left behind, and a target that
// could not be finished keeps its earlier content.
namespace transfers {

struct ExportHooks {
    std::function<void(const QString&)> step; // the step now running
    std::function<void(const QString&)> item; // a new school begins
};

// Hooks that show an export on a progress window: the running step, below the school it belongs to when there is
// one, and one bar position per school begun.
ExportHooks progressHooks(Progress& progress);

// One file for chosen classes: the classes (their UnitCode) with every ancestor up to level 1, their number rules,
// journal rows, students and card and health rows. Throws TransferError with the failed step's text, and
// data_files::RefusedWrite when the programs may not write the target (data_files::writeRefusal), which is checked
// before the file is built and again as it takes the target's place.
void exportClasses(const QString& dataPath, const QStringList& classCodes, const QString& target,
                   const QString& password, bool keepPhotos, const ExportHooks& hooks = {});

// One file for one school: every top node and every unit below the school that is not a graduated class.
void exportSchool(const QString& dataPath, const QString& schoolCode, const QString& target, const QString& password,
                  bool keepPhotos, const ExportHooks& hooks = {});

// A school of the data database: its UnitCode and its name.
using SchoolEntry = QPair<QString, QString>;

// The file of each school in folder: its safe name + ".mdb"; a name that two schools share gets the school's
// code added, so no school's file replaces another's.
QStringList schoolFileNames(const QList<SchoolEntry>& schools, const QString& folder);

// One file per school, in order; stops at the first school that fails and throws its TransferError (files written
// for earlier schools stay). Throws data_files::RefusedWrite, before any file is written, when one of the files may
// not be written. Returns the files written.
QStringList exportSchools(const QString& dataPath, const QList<SchoolEntry>& schools, const QString& folder,
                          const QString& password, bool keepPhotos, const ExportHooks& hooks = {});

} // namespace transfers
