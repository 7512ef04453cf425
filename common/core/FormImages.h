// The image lists of class trees, code classes and other lists, the image index of a node kind, the install's pictures.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;

// Image lists of the windows, drawn by the program itself (16 x 16).

// Class trees, class lists and class menus: 0 top node, 1 category, 2 class, 4 school. Index 3 is an empty
// image that no node uses. (The data module's image list of the class trees.)
QList<QIcon> ClassTreeImageList();
// The image index of a node of the given CodeKind: -2 top node 0, -1 school 4, 0 category 1, 1 class 2; any
// other kind (a graduated class) shows the default image 0.
int ClassTreeImageIndex(int codeKind);

// Code-class list: 0 a class that comes with the database, 1 a class created by a user.
QList<QIcon> CodeClassImageList();

// Student-state configuration: 0 a system action, 1 a student state.
QList<QIcon> StateConfigImageList();

// A square icon of the given size, drawn on a transparent ground with antialiasing.
QIcon DrawnIcon(int size, const std::function<void(QPainter&)>& draw);

// The icon at index in the list, or an empty icon outside it.
QIcon imageAt(const QList<QIcon>& list, int index);

// A picture of the install read by its own name (the splash picture, the main window's background, a cursor), as
// own_files::readPicture reads it: a null picture when there is none. What stands at its name instead of a file of its
// own (a link, a named pipe) is not opened, and is named in the error log.
QPixmap InstallPicture(const QString& path);
