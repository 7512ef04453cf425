// The base of every window with a Qt Designer layout, and the global instance pointer of a window.
#pragma once

#include <memory>
#include <utility>

// The global instance pointer of a window (LBakDBF, LCodesF, ...): it names the window from the window's creation
// to its end. When several windows of the class live at once it names the one created last, and is null again as
// soon as that one ends.
template <class Window> class WindowInstance {
public:
    // instance may be null for a window that has no global pointer.
    WindowInstance(Window* self, Window** instance) : self_(self), instance_(instance) {
        if (instance_)
            *instance_ = self_;
    }
    ~WindowInstance() {
        if (instance_ && *instance_ == self_)
            *instance_ = nullptr;
    }
    WindowInstance(const WindowInstance&) = delete;
    WindowInstance& operator=(const WindowInstance&) = delete;

private:
    Window* self_;
    Window** instance_;
};

// The base of every window with a Qt Designer layout: Base is the Qt class the window extends, Form the class
// the .ui file generates. The layout is set up on the window when it is created and freed with it (ui), and the
// window's global instance pointer names it meanwhile.
//
//     class TLBakDBF : public FormBase<TLBakDBF, QDialog, Ui::TLBakDBF> { Q_OBJECT ... };
//     TLBakDBF::TLBakDBF(QWidget* parent) : FormBase(this, &LBakDBF, parent) { ... }
//
// The header of the window needs only a declaration of Form; its .cpp includes the generated ui_*.h.
template <class Window, class Base, class Form> class FormBase : public Base {
protected:
    // self is the window being created; instance its global pointer (or null); baseArgs go to Base.
    template <class... BaseArgs>
    FormBase(Window* self, Window** instance, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), ui(std::make_unique<Form>()), instance_(self, instance) {
        ui->setupUi(this);
    }

    std::unique_ptr<Form> ui;

private:
    WindowInstance<Window> instance_;
};
