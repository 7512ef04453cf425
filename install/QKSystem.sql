-- System database "QKSystem.mdb": users and system-wide settings.
-- Safe to run again on an existing database: only missing objects are created.
-- The administrator row is inserted by the setup code (password asked at setup).
-- Text columns compare without regard to the case of Latin letters (COLLATE NOCASE); the hashes are
-- compared by the code only.

-- One row per user.
CREATE TABLE IF NOT EXISTS LUsers (
    UserID           INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName         TEXT COLLATE NOCASE, -- login name; the login compares it without regard to case
    PassWord         TEXT,                -- salted PBKDF2 hash, written by the code, never the password
    CanLogin         INTEGER DEFAULT 0,   -- 0 disabled or not yet enabled (self-registered), 1 enabled
    SuperUser        INTEGER DEFAULT 0,   -- 1 administrator (系统管理员), 0 operator (系统操作员)
    SysUser          INTEGER DEFAULT 0,   -- 1 built-in user, protected in the user manager
    OnLine           INTEGER DEFAULT 0,   -- 1 while the user is logged in
    AutoFindPassWord INTEGER DEFAULT 0,   -- 1 when all password-protection fields are filled
    CertificateName  TEXT COLLATE NOCASE, -- kind of identity document (身份证, 驾驶证, 工作证 or typed)
    CertificateNo    TEXT COLLATE NOCASE, -- its number
    Question1        TEXT COLLATE NOCASE, -- recovery questions as typed ...
    Answer1          TEXT,                -- ... and their answers as salted PBKDF2 hashes
    Question2        TEXT COLLATE NOCASE,
    Answer2          TEXT
);

-- One row per configuration value of the programs.
CREATE TABLE IF NOT EXISTS SysCfg (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    ConfigName  TEXT COLLATE NOCASE NOT NULL UNIQUE,
    ConfigValue TEXT COLLATE NOCASE
);

-- Student states counted by the grade statistics: ",id,id,...," of 学生状态 values;
-- empty means none chosen yet (every state is offered ticked). The row is only ever updated.
INSERT OR IGNORE INTO SysCfg (ConfigName, ConfigValue) VALUES ('TotalStudentState', '');
