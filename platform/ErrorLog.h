// The error log: every error the programs show, written with its cause to Temp/Quillmark.log.
#pragma once

#include <QString>
#include <exception>

class QObject;

// The error log: every error the programs show is written with its cause to a small text file in the install
// folder's Temp folder, so that what went wrong can still be read once the box has gone. Entries go through Qt's
// message handler (category "quillmark.errors"), so an error met on any thread reaches the same file.
namespace error_log {

// A log file that has reached this size is renamed to "<file>.1" (replacing the older one) and begun afresh.
constexpr qint64 kMaxFileSize = 256 * 1024;

// The log file's name in the Temp folder.
inline const char* kFileName = "Quillmark.log";

// Installs the message handler. Other messages go on to the handler installed before it, and so do errors while
// no log file is set.
void install();

// The file errors are written to ("" for none). Its folder is created with the first entry. The file's place is checked
// before each entry as that of every file of the programs' own (data_files::placeRefusal): where it may not be written,
// nothing is opened, and the entry, like one the file cannot take, goes on to the handler installed before. A link or
// another name of a file at its name is replaced by a log of its own.
void setFile(const QString& path);
QString file();

// Writes one error: the text the user was shown (or what failed, for an error nobody is shown), the window it
// concerns (may be null) and its cause (may be empty).
void write(const QObject* where, const QString& text, const QString& cause = QString());

// The cause an exception stands for: its type and its text.
QString causeOf(const std::exception& error);

// What is shown, and written as its cause, for an exception that is not a std::exception: nothing more is known of
// it.
inline const char* kUnknownErrorText = "程序发生未知错误！";
inline const char* kUnknownErrorCause = "an exception that is not a std::exception";

} // namespace error_log
