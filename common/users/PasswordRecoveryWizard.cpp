/*
 * Runs one wizard step. The record's Step picks one of three window types, and any other value
 * shows nothing. The window gets a copy of the record and hands back its edited copy after it
 * closes.
 */
#include "common/users/PasswordRecoveryWizard.h"

#include "common/users/LGetPwd1.h"
#include "common/users/LGetPwd2.h"
#include "common/users/LGetPwd3.h"

namespace {
// The window works on its own copy. Only after exec returns is that copy, with whatever Step it
// left, written back to the caller's record.
template <class Window> void runStep(QWidget* owner, TGetPassWordInfo& info) {
    Window window(owner);
    window.Info = info;
    window.exec();
    info = window.Info;
}
} // namespace

void RunPasswordRecoveryStep(QWidget* owner, TGetPassWordInfo& info) {
    switch (info.Step) {
    case 1:
        runStep<TLGetPwd1F>(owner, info);
        break;
    case 2:
        runStep<TLGetPwd2F>(owner, info);
        break;
    case 3:
        runStep<TLGetPwd3F>(owner, info);
        break;
    default:
        break;
    }
}
