#include "platform/Skin.h"

#include "platform/ErrorLog.h"
#include "platform/OwnFiles.h"

#include <QApplication>

void SkinEngine::setSkinFile(const QString& path) {
    file_ = path;
    active_ = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The skin is read by its own name: a link or another name of a file in its place is not read.
    const own_files::Contents skin = own_files::read(path);
    if (skin.found == own_files::Found::NotOwn || skin.found == own_files::Found::Unreadable)
        error_log::write(nullptr, QStringLiteral("the skin %1 is not read").arg(path), skin.why);
    if (skin.found != own_files::Found::File)
        return;
    app->setStyleSheet(QString::fromUtf8(skin.bytes));
    active_ = true;
}
