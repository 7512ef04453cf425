#include "common/LDml.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("学籍管理"));
    rollkeep::TLDmlF dml;
    if (!dml.DataModuleCreate())
        return 1;
    QMainWindow window;
    window.setWindowTitle(QApplication::applicationName());
    window.showMaximized();
    return app.exec();
}
