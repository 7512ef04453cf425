// The pictures built into the program, drawn at run time: the splash picture with the program's name.
#pragma once

#include <QPixmap>
#include <QString>

// The pictures built into the program: drawn at run time, so the program needs no picture file of its own.
// The splash picture (340 x 227) with the series name and the program's name.
QPixmap BuiltinSplashPicture(const QString& programName);
