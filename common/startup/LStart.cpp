#include "common/startup/LStart.h"

#include "common/startup/ProgramPictures.h"
#include "ui_LStart.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

TLStartF* LStartF = nullptr;

TLStartF::TLStartF(const QString& picturePath, const QString& programName, QWidget* parent)
    : FormBase(this, &LStartF, parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    QPixmap picture;
    if (QFileInfo::exists(picturePath))
        picture.load(picturePath);
    if (picture.isNull())
        picture = BuiltinSplashPicture(programName);
    ui->Image1->setPixmap(picture);
    setFixedSize(ui->Image1->size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TLStartF::~TLStartF() = default;
