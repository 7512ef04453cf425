/*
 * Keeps a stack of hint handlers, each tied to its owner through a QPointer, and installs one
 * application-wide event filter that turns every status-tip event into show. show records the hint
 * and passes it to the newest handler whose owner still lives. Entries whose owner was destroyed
 * are dropped on the next show, hasHandler or removal.
 */
#include "platform/AppHint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <vector>

namespace {

struct Entry {
    QPointer<QObject> owner;
    app_hint::Handler handler;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

QString g_current;

void dropDeadOwners() {
    auto& list = entries();
    std::erase_if(list, [](const Entry& e) { return e.owner.isNull(); });
}

// Watches the status tips the widgets send when the mouse enters or leaves them.
class HintFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StatusTip)
            app_hint::show(static_cast<QStatusTipEvent*>(event)->tip());
        // The base filter returns false, so the tip still reaches its usual handling.
        return QObject::eventFilter(watched, event);
    }
};

void ensureFilter() {
    // The filter is parented to the application so it dies with it, and the QPointer then lets a
    // later call install a new one. Without an application, nothing is installed until a later
    // setHandler.
    static QPointer<HintFilter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new HintFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

} // namespace

namespace app_hint {

void setHandler(QObject* owner, Handler handler) {
    // Removing first keeps one entry per owner and moves a re-set owner to the top; a null owner
    // or an empty handler therefore only removes.
    removeHandler(owner);
    if (!owner || !handler)
        return;
    ensureFilter();
    entries().push_back({owner, std::move(handler)});
}

void removeHandler(QObject* owner) {
    auto& list = entries();
    std::erase_if(list, [owner](const Entry& e) { return e.owner.isNull() || e.owner == owner; });
}

bool hasHandler(const QObject* owner) {
    dropDeadOwners();
    if (!owner)
        return !entries().empty();
    for (const Entry& e : entries())
        if (e.owner == owner)
            return true;
    return false;
}

void show(const QString& hint) {
    g_current = hint;
    dropDeadOwners();
    if (!entries().empty()) {
        // A copy: the handler may install or remove handlers.
        Handler handler = entries().back().handler;
        handler(hint);
    }
}

QString current() {
    return g_current;
}

} // namespace app_hint
