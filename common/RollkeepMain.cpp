#include "common/Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return startup::run(startup::rollkeep(), QString(), startup::defaultSession());
}
