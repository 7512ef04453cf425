#include "platform/Skin.h"

#include <QApplication>
#include <QFile>

void SkinEngine::setSkinFile(const QString& path) {
    file_ = path;
    active_ = false;
    QFile f(path);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !f.open(QIODevice::ReadOnly))
        return;
    app->setStyleSheet(QString::fromUtf8(f.readAll()));
    active_ = true;
}
