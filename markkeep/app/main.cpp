// Markkeep's main(): the application object and the start-up.
#include "markkeep/app/MarkkeepProgram.h"

#include "platform/Application.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    return startup::run(markkeep::markkeepProgram(), QString(), startup::defaultSession());
}
