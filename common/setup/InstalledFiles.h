// The files the installer lays down, as built into the programs: the schema and seed SQL of both databases.
#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace install_setup {

// The text of an installed file ("Quilldata.sql", "QKSystem.sql", …). Throws DbError when it is missing.
QString installedText(const QString& name);

// The views of the installed data schema, each as its name and the statement that creates it, in the order
// they are made. Read once from a database built in memory; safe to call from any thread.
const QList<std::pair<QString, QString>>& installedViews();

} // namespace install_setup
