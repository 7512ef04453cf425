// Rollkeep's main(): the application object and the start-up.
#include "rollkeep/app/RollkeepProgram.h"

#include "platform/Application.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    return startup::run(rollkeepProgram(), QString(), startup::defaultSession());
}
