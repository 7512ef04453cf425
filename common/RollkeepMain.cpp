/*
 * Creates the application object, then runs startup for rollkeep with the default session.
 */
#include "common/Startup.h"

#include "platform/Application.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    return startup::run(startup::rollkeep(), QString(), startup::defaultSession());
}
