// The usual "提示" and error boxes, questions and file and folder choices.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>

class QWidget;

// Every message box and every file or folder choice of the programs goes through these functions.
// In scripted mode (tests) nothing is shown: each call records what would have been shown and takes
// the next pre-set answer. Every box with the error icon is also written to the error log, with its cause where
// the caller gives one.

enum class MsgIcon { None, Information, Question, Warning, Error };

// escapeButton, when given, is the answer of Escape and of the box's own close button; it need not be one of the
// buttons shown (a Yes/No question whose Escape answers Cancel, say). Without it Escape answers as Qt chooses: Cancel,
// the only button, or the one rejecting button such as No.
QMessageBox::StandardButton showMessageBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                           QMessageBox::StandardButton escapeButton = QMessageBox::NoButton);

// The usual "提示" boxes.
void showInfo(QWidget* parent, const QString& text);
void showError(QWidget* parent, const QString& text, const QString& cause = QString());
bool askYesNo(QWidget* parent, const QString& text); // question icon, Yes/No; true on Yes
// A command that failed and says so in the usual information box: shown as showInfo shows it, and written to the
// error log with its cause.
void showFailure(QWidget* parent, const QString& text, const QString& cause);

// The application's standard error box for an error that no command caught (title: application name).
void showApplicationError(QWidget* parent, const QString& text, const QString& cause = QString());
// The same box for an exception, in the words shownErrorText gives; the log gets the exception's type and own text
// as its cause, after causePrefix.
void showApplicationError(QWidget* parent, const std::exception& error, const QString& causePrefix = QString());

// What a user is shown for a database error (the database's own text, in English, goes to the log only).
inline constexpr char kDatabaseErrorText[] =
    "数据库操作失败，本次操作没有完成！请重试；如仍不成功，请与系统管理员联系！";
// The text a user is shown for an error: a database error in the program's own words — its text itself when the
// program wrote it in Chinese for the user, kDatabaseErrorText otherwise — and any other error its own text.
QString shownErrorText(const std::exception& error);

// File and folder choices. Each returns an empty string when the user cancels. A file of the install's databases
// (platform/DataFiles) is refused with the usual "提示" box, before a byte of it is read or written, and the choice
// returns an empty string too. A file chosen to be saved is refused, the same way, whatever data_files::writeRefusal
// refuses; the refusal comes when the dialog is accepted, before the question whether an existing file is to be
// replaced, and the dialog stays up for another choice. defaultSuffix (without the dot), when given, is added to a
// name typed without a suffix before the file is checked. A file chosen to be saved comes back absolute and clean
// ("/home/a/只读/../成绩.xlsx" as "/home/a/成绩.xlsx").
// filter uses Qt's form: "ProcessInfo File (*.Txt)".
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                       const QString& defaultSuffix = QString());
// Makes one of the install's working folders (Temp, Reports, DBOut, ...) again before the program writes into it, as
// it may have been deleted under the running program. When it cannot be made, the clerk is told in the usual "提示"
// box naming the folder by its name alone ("文件夹 Reports 不能建立！...") and the cause: a plain file in its place, or
// the rights of the folder it would be made in, which the administrator mends (by running the setup over the install
// where the install folder itself is concerned); the whole path and the cause go to the
// error log, and the result is false: nothing is to be written in the folder's stead.
bool makeWorkingFolder(QWidget* parent, const QString& folder);
// makeWorkingFolder for several folders (a start makes every working folder deleted since the last one): every folder
// that cannot be made is named in one box, the folders of one cause together ("文件夹 Temp、Reports 不能建立！" and
// the cause's line), each cause in the words makeWorkingFolder gives it. False when one was not made.
bool makeWorkingFolders(QWidget* parent, const QStringList& folders);
// makeWorkingFolder for a file about to be written: true at once when the file does not lie in folder.
bool makeWorkingFolderOf(QWidget* parent, const QString& file, const QString& folder);
// The save choice of a file that starts in one of the install's working folders (Reports, Totals, DataBakup, ...),
// with name typed (none when empty). The folder is made again first (makeWorkingFolder), so that the choice starts in
// it; when it cannot be made, no choice is offered: the result is an empty string, as for a cancel. An empty folder
// makes nothing and starts on name alone.
QString chooseSaveFileIn(QWidget* parent, const QString& caption, const QString& folder, const QString& name,
                         const QString& filter, const QString& defaultSuffix = QString());
// The same refusal for a path a command got another way (a file list, a typed name): true, with the box shown,
// when the path is one of the install's databases or a file beside one.
bool refuseDatabaseFile(QWidget* parent, const QString& path);
// The refusal of a save dialog for a file to be written that a command got another way: true, with the box shown,
// when data_files::writeRefusal refuses path.
bool refuseWriteTarget(QWidget* parent, const QString& path);
QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir);

namespace dialog_script {

struct ShownBox {
    QString title;
    QString text;
    MsgIcon icon;
    QMessageBox::StandardButtons buttons;
};

struct FileRequest {
    QString kind; // "open", "save", "folder"
    QString caption;
    QString dir;
    QString filter;
};

// Turns scripted mode on or off; turning it on clears the queues and records.
void setScripted(bool on);
bool scripted();

// The next message box answers with this button. Without a queued answer a box answers with its default
// button, or else with Ok, Yes or the first button it has.
void pushAnswer(QMessageBox::StandardButton answer);
// The next file or folder choice returns this path ("" cancels). Several paths for a multiple choice are
// joined with '\n'.
void pushFile(const QString& path);

QVector<ShownBox>& shownBoxes();
QVector<FileRequest>& fileRequests();
// Text of the last box shown, or empty.
QString lastText();
void clear();

} // namespace dialog_script
