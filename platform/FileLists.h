// The model of the file lists and file dialogs: a file's type and icon from its name only, sizes in Chinese units.
#pragma once

#include <QString>

class QAbstractFileIconProvider;
class QFileSystemModel;
class QObject;

// Qt's file lists guess the type of a file whose name tells none by reading it, and the close of that read drops
// the locks SQLite holds on the file for the process's connections (the databases and their shared memory). Every file
// list and file dialog of the programs takes its types and icons from here instead: from the file's name alone, in
// Chinese.
namespace file_lists {

// The one provider of file types and icons, which never opens a file.
QAbstractFileIconProvider* nameOnlyIcons();

// A file system model using that provider from its start, before it lists a folder.
QFileSystemModel* newFileSystemModel(QObject* parent);

// A file's size as the file lists show it: "471 字节" below a kilobyte, else in 千字节, 兆字节, 吉字节 or 太字节 with
// two decimals ("84.00 千字节").
QString sizeText(qint64 bytes);

// The widest text sizeText gives.
QString widestSizeText();

} // namespace file_lists
