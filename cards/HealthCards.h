#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

// Fills the health-card workbook: a copy of the template with one block of 27 rows (columns A to L) per student,
// holding his personal data, photo and the measurements of school years 1 to 3.
namespace health_cards {

constexpr int kBlockRows = 27;
constexpr int kLastColumn = 11; // L

struct Student {
    QString name;
    QString number;
};

struct Job {
    QString templatePath;
    QString target;
    QString titleText;    // the top unit, B3 of every block
    QString classCaption; // K3 of every block
    qint64 classId = 0;
    QVector<Student> students; // in block order
};

// What the window shows while the cards are filled: the step's label and the gauge's position.
using Progress = std::function<void(const QString& label, int position, int maximum)>;

struct Result {
    bool ok = false;
    QString message; // the success message, or the message of the step that failed
};

// Writes job.target only when every step succeeded; a failure leaves whatever was there as it was.
Result generate(const QSqlDatabase& data, const Job& job, const Progress& progress);

} // namespace health_cards
