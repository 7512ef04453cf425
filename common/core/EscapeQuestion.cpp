#include "common/core/EscapeQuestion.h"

#include "platform/Dialogs.h"

#include <QDialog>
#include <QKeyEvent>

const char* const kEscapeQuestion = "真的要退出吗？";

namespace {

// Watches the keys that reach the dialog (those its controls leave to it included) for Escape.
class EscapeFilter : public QObject {
public:
    EscapeFilter(QDialog* dialog, std::function<bool()> entriesMade)
        : QObject(dialog), dialog_(dialog), entriesMade_(std::move(entriesMade)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        // Kept when the question is answered No: the key goes no further.
        return entriesMade_() && !askYesNo(dialog_, QString::fromUtf8(kEscapeQuestion));
    }

private:
    QDialog* dialog_;
    std::function<bool()> entriesMade_;
};

} // namespace

void askBeforeEscape(QDialog* dialog, std::function<bool()> entriesMade) {
    dialog->installEventFilter(new EscapeFilter(dialog, std::move(entriesMade)));
}
