/*
 * The login dialog and its user-name box. Remembered names come from users::loadUserNameHistory,
 * and name and password are checked with users::logIn. On success LoginOK is set, the history is
 * saved and the dialog accepts. The overridden exec() keeps a modal loop running while the dialog
 * hides itself for the recovery wizard or the registration window; both open from label clicks
 * caught in eventFilter. UserNameBox is either a combo box with completion or a frame painted like
 * a plain edit whose text field fills it.
 */
#include "common/users/LLogin.h"

#include "common/core/CommandGuard.h"
#include "common/core/InstallAccess.h"
#include "common/core/LDmlBase.h"
#include "common/core/SaveWait.h"
#include "common/users/LNewUser.h"
#include "common/users/PasswordRecoveryWizard.h"
#include "common/users/UserAccounts.h"
#include "common/users/UserForms.h"
#include "platform/Dialogs.h"
#include "ui_LLogin.h"

#include <QCompleter>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionFrame>
#include <QStylePainter>

TLLoginF* LLoginF = nullptr;

namespace {
// Dialog heights with the advanced panel hidden and shown; Button3Click switches between them.
constexpr int kCollapsedHeight = 210;
constexpr int kExpandedHeight = 340;

// The frame of a line edit over the whole box.
QStyleOptionFrame plainEditFrame(const QComboBox* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    // The frame width comes from the style as for a real line edit, so the painted panel and the
    // contents rectangle used by fitPlainEdit agree.
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->lineEdit() && box->lineEdit()->hasFocus())
        option.state |= QStyle::State_HasFocus;
    return option;
}
} // namespace

UserNameBox::UserNameBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps typed names out of the list, which holds only the names loaded from the
    // history.
    setInsertPolicy(QComboBox::NoInsert);
}

void UserNameBox::setDropDown(bool dropDown) {
    dropDown_ = dropDown;
    if (dropDown) {
        // The completer works on the box's own model, so it offers the same names as the list,
        // ignoring case, in a popup.
        auto* completer = new QCompleter(model(), this);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        setCompleter(completer);
        // The base class lays the text field out beside the arrow again.
        QResizeEvent relayout(size(), size());
        QComboBox::resizeEvent(&relayout);
    } else {
        setCompleter(nullptr);
        fitPlainEdit();
    }
    update();
}

void UserNameBox::showPopup() {
    // In plain mode the popup is never opened, whatever asks for it.
    if (dropDown_)
        QComboBox::showPopup();
}

void UserNameBox::paintEvent(QPaintEvent* event) {
    if (dropDown_) {
        QComboBox::paintEvent(event);
        return;
    }
    // Plain mode paints only a line-edit panel with no arrow; the inner line edit draws the text
    // on top.
    QStylePainter painter(this);
    const QStyleOptionFrame option = plainEditFrame(this);
    painter.drawPrimitive(QStyle::PE_PanelLineEdit, option);
}

void UserNameBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    // QComboBox's own layout puts the text field beside the arrow, so plain mode stretches it
    // again after every resize and show.
    fitPlainEdit();
}

void UserNameBox::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    fitPlainEdit();
}

void UserNameBox::fitPlainEdit() {
    if (dropDown_ || !lineEdit())
        return;
    const QStyleOptionFrame option = plainEditFrame(this);
    // The contents rectangle of a line-edit frame over the whole box, so the text sits where a
    // plain QLineEdit's would.
    lineEdit()->setGeometry(style()->subElementRect(QStyle::SE_LineEditContents, &option, this));
}

TLLoginF::TLLoginF(QWidget* parent) : FormBase(this, &LLoginF, parent) {
    user_forms::setStarEcho(ui->Edit2);
    // The height is fixed and changes only in Button3Click, starting collapsed with the advanced
    // panel hidden.
    ui->Panel2->hide();
    setFixedSize(width(), kCollapsedHeight);

    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLLoginF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TLLoginF::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TLLoginF::Button3Click);
    connect(ui->Edit1, &QComboBox::editTextChanged, this, &TLLoginF::Edit1Change);
    // Both the box and its inner line edit are watched for Enter, and the two labels for clicks,
    // since they act as links.
    for (QObject* watched :
         {static_cast<QObject*>(ui->Edit1), static_cast<QObject*>(ui->Edit1->lineEdit()),
          static_cast<QObject*>(ui->Edit2), static_cast<QObject*>(ui->Label7), static_cast<QObject*>(ui->Label10)})
        watched->installEventFilter(this);

    // FormCreate
    LoginOK = false;
    LoadUserNameHistory();
    // Sets the login button's state for the name just loaded.
    Edit1Change();
}

TLLoginF::~TLLoginF() = default;

int TLLoginF::exec() {
    // A hidden QDialog ends its exec(); this loop ends only when the dialog is done (accept or reject).
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    // Starts from 0, so a result left from an earlier run is never returned.
    setResult(0);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The connection and the modal flag are restored, so a later exec() or show() starts as
    // before.
    disconnect(done);
    setAttribute(Qt::WA_ShowModal, wasModal);
    return result();
}

void TLLoginF::Button1Click() {
    TLDmlBase* dml = sharedDml();
    const QString name = ui->Edit1->currentText();
    const users::LoginCheck result = users::logIn(*dml, name, ui->Edit2->text());
    // A wrong password keeps the name and selects the password for retyping; every other refusal
    // selects the name instead.
    if (result == users::LoginCheck::WrongPassword) {
        showInfo(this, users::loginRefusalText(result));
        ui->Edit2->selectAll();
        ui->Edit2->setFocus();
        return;
    }
    if (result != users::LoginCheck::Ok) {
        showInfo(this, users::loginRefusalText(result));
        ui->Edit1->lineEdit()->selectAll();
        ui->Edit1->setFocus();
        return;
    }
    // The main window enables its user-manager command from dml->IsSuperUser.
    LoginOK = true;
    // The history is saved only after a successful login, with the name that logged in.
    SaveUserNameHistory();
    accept();
}

void TLLoginF::Button3Click() {
    // Toggles the advanced panel, switching the button's arrows and the fixed height to match.
    const bool expand = ui->Panel2->isHidden();
    ui->Panel2->setVisible(expand);
    ui->Button3->setText(expand ? QStringLiteral("高级&<<<") : QStringLiteral("高级&>>>"));
    setFixedHeight(expand ? kExpandedHeight : kCollapsedHeight);
}

void TLLoginF::Edit1Change() {
    // Login needs a non-empty user name.
    ui->Button1->setEnabled(!ui->Edit1->currentText().isEmpty());
}

void TLLoginF::Label7Click() {
    // The overridden exec() keeps running while hidden. Each RunPasswordRecoveryStep call shows
    // one step, which sets info.Step to the next; the loop ends at -1, as step 3 sets after saving
    // the new password.
    hide();
    TGetPassWordInfo info;
    info.Step = 1;
    while (info.Step != -1)
        RunPasswordRecoveryStep(this, info);
    show();
}

void TLLoginF::Label10Click() {
    hide();
    {
        // The registration window lives only within this block, so it is destroyed before the
        // login dialog shows again.
        TLNewUserf registration(this);
        registration.exec();
    }
    show();
}

void TLLoginF::LoadUserNameHistory() {
    ui->Edit1->clear();
    // Names no longer a user's are removed from the file, a save that may wait for another program's.
    const SaveWaitShown shown(this);
    const users::NameHistory history = users::loadUserNameHistory(*sharedDml());
    names_ = history.names;
    ui->Edit1->addItems(names_);
    // Two or more names give a drop-down with completion, one or none a plain edit box. For
    // example, three names give a drop-down and one name a plain box.
    ui->Edit1->setDropDown(names_.size() >= 2);
    ui->Edit1->setEditText(history.currentName);
}

// The remembered names are a convenience: when System.Ini cannot be saved the clerk is told, and the login goes on.
// Where another program's save kept it past the wait, the clerk is told so; where this account may not write it, who
// can mend that.
void TLLoginF::SaveUserNameHistory() {
    TLDmlBase* dml = sharedDml();
    IniFile::SaveResult saved;
    {
        const SaveWaitShown shown(this);
        saved = users::saveUserNameHistory(*dml, ui->Edit1->currentText(), names_);
    }
    if (saved)
        return;
    const QString text = QStringLiteral("系统配置文件 System.Ini 不能保存！");
    // Busy means another program kept the file past the wait; the message says so and passes the
    // save's own cause.
    if (saved.error == IniFile::SaveError::Busy) {
        showApplicationError(this, text + "\r\r" + savingElsewhereText(), saved.cause);
        return;
    }
    // If the file's path has an access problem, the group advice is added and that problem
    // replaces the save's cause. Without one, the plain text and the save's cause are shown.
    const QString problem = install_access::accessProblem(users::systemIniPath(*dml));
    showApplicationError(this, problem.isEmpty() ? text : text + "\r\r" + install_access::groupAdvice(),
                         problem.isEmpty() ? saved.cause : problem);
}

// The remembered name comes selected, so that another user's name typed over it replaces it.
void TLLoginF::showEvent(QShowEvent* event) {
    FormBase::showEvent(event);
    ui->Edit1->lineEdit()->selectAll();
}

bool TLLoginF::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on either label counts as its click and is consumed.
    if ((watched == ui->Label7 || watched == ui->Label10) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        watched == ui->Label7 ? Label7Click() : Label10Click();
        return true;
    }
    // Enter in the name box, its inner edit or the password field is consumed here, so the
    // dialog's default-button handling never sees it.
    if (user_forms::isEnterKey(event) &&
        (watched == ui->Edit2 || watched == ui->Edit1 || watched == ui->Edit1->lineEdit())) {
        Edit1KeyPress(watched);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLLoginF::Edit1KeyPress(QObject* edit) {
    // Enter in the name moves on to the next control. Enter in the password logs in when a name is
    // given, and otherwise sends focus back to the name.
    if (edit != ui->Edit2) {
        focusNextAfterUserName();
    } else if (!ui->Edit1->currentText().isEmpty()) {
        ui->Button1->click();
    } else {
        ui->Edit1->setFocus();
    }
}

// The next control in tab order, whether or not it is a tab stop.
void TLLoginF::focusNextAfterUserName() {
    for (QWidget* w = ui->Edit1->nextInFocusChain(); w && w != ui->Edit1; w = w->nextInFocusChain()) {
        // The box's own inner edit, controls that take no focus and disabled ones are skipped; the
        // walk stops after one full round of the chain.
        if (ui->Edit1->isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        w->setFocus();
        return;
    }
}
