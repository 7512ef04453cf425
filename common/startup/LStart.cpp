#include "common/startup/LStart.h"

#include "common/core/FormImages.h"
#include "common/startup/ProgramPictures.h"
#include "ui_LStart.h"

#include <QGuiApplication>
#include <QScreen>

TLStartF* LStartF = nullptr;

TLStartF::TLStartF(const QString& picturePath, const QString& programName, QWidget* parent)
    : FormBase(this, &LStartF, parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    // The splash picture lies in a folder every clerk of the install's group may write: it is read only as a file of
    // the program's own, never through a link at its name.
    QPixmap picture = InstallPicture(picturePath);
    if (picture.isNull())
        picture = BuiltinSplashPicture(programName);
    ui->Image1->setPixmap(picture);
    setFixedSize(ui->Image1->size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TLStartF::~TLStartF() = default;
