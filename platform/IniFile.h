// UTF-8 INI files: case-insensitive sections and keys, order kept, saves that keep other programs' changes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// A UTF-8 INI file: case-insensitive section and key names (spaces allowed in both), order kept.
// Reading a missing file gives an empty file; writing creates it. The file is opened by its own name (own_files): a
// link in its place, a named pipe or anything else that is no plain file (never opened, so never waited for), or
// another name of one of the install's databases' files, reads as a missing file (written to the error log, and told
// by readRefused, so that a window can name it), and the next save puts a file of its own in its place; another name
// of any other file is read.
//
// Several programs save one file (System.Ini) while each keeps its own copy read earlier. So the object remembers the
// changes made to it since it was read, and a save makes them again, in their order, on the file as it is at that
// moment, under the lock that one save at a time holds (save_lock): a key this object did not change keeps what
// another program saved meanwhile. A save also removes what saves of the file killed before they finished left beside
// it.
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

    // How a save failed.
    enum class SaveError {
        None,
        Busy,   // another save held the file's lock past the wait's limit (save_lock::setWait): try again in a moment
        Failed, // the file cannot be read or written, or its folder cannot be opened or locked
    };
    // How a save ended, with its cause for the error log when it failed (which folder was locked and how long the save
    // waited; what kept the file from being read or written). True when it saved.
    struct SaveResult {
        SaveError error = SaveError::None;
        QString cause;
        explicit operator bool() const { return error == SaveError::None; }
    };
    // Writes this object's changes into the file as it is now, which the object then holds. When it fails the object
    // is as it was and a later save tries its changes again.
    SaveResult save();
    QString path() const { return path_; }
    // True when what stood at the file's name when it was read was no file of its own (a link, a pipe, another name of
    // a database's file): it was read as empty. A save puts a file of its own there.
    bool readRefused() const { return readRefused_; }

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
    // One change made since the file was read.
    struct Change {
        enum Kind { Write, DeleteKey, EraseSection } kind;
        QString section;
        QString key;
        QString value;
    };
    // The sections of a file, in file order, and their lookup.
    struct Contents {
        QVector<Section> sections;
        QHash<QString, int> byName; // case-folded section name -> its place in sections

        void parse(const QByteArray& data);
        QByteArray text() const;
        const Section* find(const QString& name) const;
        void apply(const Change& change);

    private:
        int sectionIndex(const QString& name) const; // -1 when absent
        Section& sectionFor(const QString& name);    // added at the end when absent
    };
    static int entryIndex(const Section& section, const QString& key);
    static void setEntry(Section& section, const QString& key, const QString& value);
    // Reads the file into contents; false, with *why when given, when it is there but cannot be read. *refused tells
    // that what stood there was no file of its own, read as empty.
    static bool read(const QString& path, Contents* contents, bool* refused = nullptr, QString* why = nullptr);
    void change(Change change);

    QString path_;
    Contents contents_;
    QVector<Change> changes_; // since the file was read or last saved, in order
    bool readRefused_ = false;
};

// Writes one value and saves at once, as most callers want.
void writeIniString(const QString& path, const QString& section, const QString& key, const QString& value);
