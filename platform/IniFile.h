// UTF-8 INI files: case-insensitive sections and keys, order kept.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// A UTF-8 INI file: case-insensitive section and key names (spaces allowed in both), order kept.
// Reading a missing file gives an empty file; writing creates it.
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

    QStringList readSection(const QString& section) const; // key names in file order
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Writes the file back; false when it cannot be written.
    bool save() const;
    QString path() const { return path_; }

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
        QHash<QString, int> byKey; // case-folded key -> its place in entries
    };
    int sectionIndex(const QString& name) const; // -1 when absent
    static int entryIndex(const Section& section, const QString& key);
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name); // added at the end when absent
    static void setEntry(Section& section, const QString& key, const QString& value);

    QString path_;
    QVector<Section> sections_;
    QHash<QString, int> byName_; // case-folded section name -> its place in sections_
};

// Writes one value and saves at once, as most callers want.
void writeIniString(const QString& path, const QString& section, const QString& key, const QString& value);
