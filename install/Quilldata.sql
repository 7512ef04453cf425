-- Data database "Quilldata.mdb", shared by Rollkeep and Markkeep.
-- Safe to run again on an existing database: only missing tables, views and indexes are created;
-- existing tables keep their columns.
--
-- Conventions: ID INTEGER PRIMARY KEY AUTOINCREMENT for automatic keys; dates are ISO text
-- (yyyy-MM-dd, or yyyy-MM-dd HH:mm:ss); pictures are BLOBs. Index names carry their table name,
-- since SQLite wants index names unique across the whole database.
-- Units are referred to by XClassStru.ID (ClassID, UnitID), students by XStudents.ID (StudentID).
-- Text columns compare without regard to the case of Latin letters (COLLATE NOCASE), in equality,
-- duplicate checks and sorting alike; a query that sorts Chinese names in pinyin order says
-- "collate Chinese", a collation the programs register on every connection.
--
-- The sign-up tables ZSign, ZSignTable, XSign_Up, the health table XHealth and the views VHealth,
-- VSign_Up are not here: the programs' start-up schema work creates them when they are missing.

------------------------------------------------------------------------------------------------
-- School structure, student-number rules, codes and configuration
------------------------------------------------------------------------------------------------

-- Tree of top nodes, schools, categories (grades) and classes.
CREATE TABLE IF NOT EXISTS XClassStru (
    ID                INTEGER PRIMARY KEY AUTOINCREMENT,
    UnitCode          TEXT COLLATE NOCASE, -- parent's UnitCode + the node's own digits
    ParentCode        TEXT COLLATE NOCASE, -- parent's UnitCode; '0' on a top node
    UnitCode_c        TEXT COLLATE NOCASE, -- display name
    CodeLevel         INTEGER,             -- depth, 1 for a top node
    CodeKind          INTEGER,             -- -2 top node, -1 school, 0 category, 1 class, 2 graduated class
    ClassStartDate    TEXT COLLATE NOCASE, -- date the class started
    LengthOfSchooling INTEGER,             -- years of schooling
    OverDate          TEXT COLLATE NOCASE, -- graduation date of the class
    LayQuotiety       REAL DEFAULT 0,      -- school level coefficient (层次系数), 0 = not set
    ExamQuotiety      REAL DEFAULT 1       -- promotion-exam candidates / graduation-exam takers
);
CREATE INDEX IF NOT EXISTS XClassStru_UnitCode ON XClassStru (UnitCode);
CREATE INDEX IF NOT EXISTS XClassStru_ParentCode ON XClassStru (ParentCode);

-- Student-number rules of a class or category, one row per part of the number.
CREATE TABLE IF NOT EXISTS XStudentNoRole (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    UnitID     INTEGER,                   -- XClassStru.ID the rule belongs to
    ValueIndex INTEGER,                   -- position of the part, from 1
    RoleName   TEXT COLLATE NOCASE,       -- 学校代码, 开班时间, 毕业时间, 性别代码, 顺序号 or a custom name
    RoleLen    INTEGER,                   -- number of characters of the part
    RoleValue  TEXT COLLATE NOCASE,       -- '自动' or the fixed characters
    RoleKind   INTEGER                    -- 0 built-in rule, 1 custom rule
);
CREATE INDEX IF NOT EXISTS XStudentNoRole_UnitID ON XStudentNoRole (UnitID);

-- Code table: each class has one header row (CodeValue '#Keep Kind#') and its values.
CREATE TABLE IF NOT EXISTS XCodeData (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    CodeTypeName TEXT COLLATE NOCASE,     -- code class
    CodeValue    TEXT COLLATE NOCASE,     -- value, or '#Keep Kind#' on the header row
    CodeKind     INTEGER DEFAULT 0        -- header rows: 0 shipped class, 1 class created by a user
);
CREATE INDEX IF NOT EXISTS XCodeData_CodeTypeName ON XCodeData (CodeTypeName);

-- Data dictionary: one row per configurable column of the student, admission, movement and card tables.
CREATE TABLE IF NOT EXISTS XDataDict (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    TableName     TEXT COLLATE NOCASE,
    TableName_c   TEXT COLLATE NOCASE,    -- caption of the table
    FieldIndex    INTEGER,                -- column order
    FieldName     TEXT COLLATE NOCASE,
    FieldName_c   TEXT COLLATE NOCASE,    -- caption of the column
    FieldVisibled INTEGER DEFAULT 1,      -- non-zero: shown
    FieldColWidth INTEGER DEFAULT -1,     -- pixels, -1 = the grid's default width
    SystemField   INTEGER DEFAULT 0,      -- non-zero: not offered in the column settings
    CanIndex      INTEGER DEFAULT 0,      -- non-zero: offered as a sort key
    FieldDataCode INTEGER DEFAULT 0,      -- > 0: XCodeData.ID of the header row of the pick-list class
    FieldDataType TEXT COLLATE NOCASE     -- kind shown in field lists: 文本, 日期, 数值, 图像
);
CREATE INDEX IF NOT EXISTS XDataDict_TableName ON XDataDict (TableName);

-- Student state given by each system action (RJ, JC, XX, LS, JR, ZR, FX, HS, JF).
CREATE TABLE IF NOT EXISTS XStateSet (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    NameCh  TEXT COLLATE NOCASE,          -- caption of the action
    NameEn  TEXT COLLATE NOCASE,          -- action code
    StateID INTEGER                       -- XCodeData.ID of a value of 学生状态
);

------------------------------------------------------------------------------------------------
-- Students, graduates, admission list and movement journal
------------------------------------------------------------------------------------------------

-- Students on the roll. Windows reach the columns through the XDataDict rows of 'XStudents'.
CREATE TABLE IF NOT EXISTS XStudents (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentNo       TEXT COLLATE NOCASE,
    Name            TEXT COLLATE NOCASE,
    Sex             TEXT COLLATE NOCASE,  -- 男 or 女
    BornDate        TEXT COLLATE NOCASE,
    Folk            TEXT COLLATE NOCASE,  -- nationality (民族)
    NativePlace     TEXT COLLATE NOCASE,  -- 籍贯
    PoliticsInfo    TEXT COLLATE NOCASE,  -- 政治面貌
    CityOrCountry   TEXT COLLATE NOCASE,  -- urban or rural household (户口性质)
    IDCardNo        TEXT COLLATE NOCASE,  -- identity card number
    InSchoolDate    TEXT COLLATE NOCASE,  -- date the student entered the school
    InSchoolKind    TEXT COLLATE NOCASE,  -- how the student entered (入学方式)
    InteamDate      TEXT COLLATE NOCASE,  -- date of joining the Young Pioneers (入队)
    IsMemberDate    TEXT COLLATE NOCASE,  -- date of joining the Youth League (入团)
    HouseholderName TEXT COLLATE NOCASE,  -- parent or guardian
    HomeAddress     TEXT COLLATE NOCASE,
    Postalcode      TEXT COLLATE NOCASE,
    Tel             TEXT COLLATE NOCASE,
    Health          TEXT COLLATE NOCASE,  -- 健康状况
    Speciality      TEXT COLLATE NOCASE,  -- talents and hobbies (特长爱好)
    NoteText        TEXT COLLATE NOCASE,  -- free remark
    Photo           BLOB,                 -- empty: no photo
    ClassID         INTEGER,              -- XClassStru.ID of the class
    StudentKind     INTEGER DEFAULT 0,    -- 0 own intake, 1 came in or re-placed, 2 not attending, 3 lent out
    State           INTEGER               -- XCodeData.ID of a value of 学生状态
);
CREATE INDEX IF NOT EXISTS XStudents_ClassID ON XStudents (ClassID);
CREATE INDEX IF NOT EXISTS XStudents_StudentNo ON XStudents (StudentNo);

-- Graduated students: the columns of XStudents plus OverDate. ID is copied from XStudents.
CREATE TABLE IF NOT EXISTS XOverStudents (
    ID              INTEGER PRIMARY KEY,  -- XStudents.ID of the student, not automatic
    StudentNo       TEXT COLLATE NOCASE,
    Name            TEXT COLLATE NOCASE,
    Sex             TEXT COLLATE NOCASE,
    BornDate        TEXT COLLATE NOCASE,
    Folk            TEXT COLLATE NOCASE,
    NativePlace     TEXT COLLATE NOCASE,
    PoliticsInfo    TEXT COLLATE NOCASE,
    CityOrCountry   TEXT COLLATE NOCASE,
    IDCardNo        TEXT COLLATE NOCASE,
    InSchoolDate    TEXT COLLATE NOCASE,
    InSchoolKind    TEXT COLLATE NOCASE,
    InteamDate      TEXT COLLATE NOCASE,
    IsMemberDate    TEXT COLLATE NOCASE,
    HouseholderName TEXT COLLATE NOCASE,
    HomeAddress     TEXT COLLATE NOCASE,
    Postalcode      TEXT COLLATE NOCASE,
    Tel             TEXT COLLATE NOCASE,
    Health          TEXT COLLATE NOCASE,
    Speciality      TEXT COLLATE NOCASE,
    NoteText        TEXT COLLATE NOCASE,
    Photo           BLOB,
    ClassID         INTEGER,
    StudentKind     INTEGER DEFAULT 0,
    State           INTEGER,
    OverDate        TEXT COLLATE NOCASE   -- date of graduation
);
CREATE INDEX IF NOT EXISTS XOverStudents_ClassID ON XOverStudents (ClassID);
CREATE INDEX IF NOT EXISTS XOverStudents_StudentNo ON XOverStudents (StudentNo);

-- Admission list: admitted students not yet on the roll.
CREATE TABLE IF NOT EXISTS XToSchool (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID         INTEGER DEFAULT -1,                -- class chosen at placement, -1 while unplaced
    StudentNo       TEXT COLLATE NOCASE DEFAULT '未分配', -- number given at placement
    Name            TEXT COLLATE NOCASE,
    Sex             TEXT COLLATE NOCASE,
    BornDate        TEXT COLLATE NOCASE,
    Folk            TEXT COLLATE NOCASE,
    NativePlace     TEXT COLLATE NOCASE,
    PoliticsInfo    TEXT COLLATE NOCASE,
    HouseHolderName TEXT COLLATE NOCASE,
    HomeAddress     TEXT COLLATE NOCASE,
    Tel             TEXT COLLATE NOCASE,
    Postalcode      TEXT COLLATE NOCASE,
    Score           REAL                               -- admission score
);
CREATE INDEX IF NOT EXISTS XToSchool_ClassID ON XToSchool (ClassID);
CREATE INDEX IF NOT EXISTS XToSchool_StudentNo ON XToSchool (StudentNo);

-- Movement journal: one row per student entering or leaving a class.
CREATE TABLE IF NOT EXISTS XUnconvty (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,                   -- class left (exit row) or entered (entry row)
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    UnconvKind TEXT COLLATE NOCASE,       -- kind of movement as text (借出, 转入, ...)
    UnconvDate TEXT COLLATE NOCASE,
    SrcClass   TEXT COLLATE NOCASE,       -- where the student comes from
    DstClass   TEXT COLLATE NOCASE,       -- where the student goes
    ChangeKind INTEGER,                   -- 0 entry, 1 exit of a kind-0 student, 2 other exit
    Note       TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XUnconvty_ClassID ON XUnconvty (ClassID);
CREATE INDEX IF NOT EXISTS XUnconvty_StudentNo ON XUnconvty (StudentNo);

------------------------------------------------------------------------------------------------
-- Movement records and rewards/punishments. Each row: the student's Name and StudentNo and
-- ClassID, the class concerned (left, entered, or current for rewards and punishments).
-- "From" and "To" are SQL keywords and must be written quoted in statements.
------------------------------------------------------------------------------------------------

-- Rewards.
CREATE TABLE IF NOT EXISTS XHortation (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID       INTEGER,
    Name          TEXT COLLATE NOCASE,
    StudentNo     TEXT COLLATE NOCASE,
    Kind          TEXT COLLATE NOCASE,    -- 奖励种类
    ByUnit        TEXT COLLATE NOCASE,    -- awarding unit
    HortationDate TEXT COLLATE NOCASE,
    Note          TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XHortation_ClassID ON XHortation (ClassID);
CREATE INDEX IF NOT EXISTS XHortation_StudentNo ON XHortation (StudentNo);

-- Punishments.
CREATE TABLE IF NOT EXISTS XPunish (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    Kind       TEXT COLLATE NOCASE,       -- 处罚种类
    ByUnit     TEXT COLLATE NOCASE,       -- punishing unit
    PunishDate TEXT COLLATE NOCASE,
    Note       TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XPunish_ClassID ON XPunish (ClassID);
CREATE INDEX IF NOT EXISTS XPunish_StudentNo ON XPunish (StudentNo);

-- Lending out (借出).
CREATE TABLE IF NOT EXISTS XOutClassJ (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    SrcClass   TEXT COLLATE NOCASE,       -- class left
    OutDate    TEXT COLLATE NOCASE,
    "To"       TEXT COLLATE NOCASE,       -- school lent to
    Note       TEXT COLLATE NOCASE,
    IsReSchool INTEGER DEFAULT 0          -- 1 once returned
);
CREATE INDEX IF NOT EXISTS XOutClassJ_ClassID ON XOutClassJ (ClassID);
CREATE INDEX IF NOT EXISTS XOutClassJ_StudentNo ON XOutClassJ (StudentNo);

-- Transfers out (转出).
CREATE TABLE IF NOT EXISTS XOutClassZ (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    OutDate   TEXT COLLATE NOCASE,
    "To"      TEXT COLLATE NOCASE,        -- school transferred to
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XOutClassZ_ClassID ON XOutClassZ (ClassID);
CREATE INDEX IF NOT EXISTS XOutClassZ_StudentNo ON XOutClassZ (StudentNo);

-- Borrowing in (借入).
CREATE TABLE IF NOT EXISTS XInClassJ (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,                    -- class entered
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    InDate    TEXT COLLATE NOCASE,
    "From"    TEXT COLLATE NOCASE,        -- school of origin
    ToClass   TEXT COLLATE NOCASE,        -- name of the class entered
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XInClassJ_ClassID ON XInClassJ (ClassID);
CREATE INDEX IF NOT EXISTS XInClassJ_StudentNo ON XInClassJ (StudentNo);

-- Transfers in (转入).
CREATE TABLE IF NOT EXISTS XInClassZ (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    InDate    TEXT COLLATE NOCASE,
    "From"    TEXT COLLATE NOCASE,
    ToClass   TEXT COLLATE NOCASE,
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XInClassZ_ClassID ON XInClassZ (ClassID);
CREATE INDEX IF NOT EXISTS XInClassZ_StudentNo ON XInClassZ (StudentNo);

-- Suspensions (休学).
CREATE TABLE IF NOT EXISTS XStopClass (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    StopDate  TEXT COLLATE NOCASE,
    BeginDate TEXT COLLATE NOCASE,        -- suspension from ...
    EndDAte   TEXT COLLATE NOCASE,        -- ... to (spelling as the programs use it)
    Note      TEXT COLLATE NOCASE,
    IsResume  INTEGER DEFAULT 0           -- 1 once resumed
);
CREATE INDEX IF NOT EXISTS XStopClass_ClassID ON XStopClass (ClassID);
CREATE INDEX IF NOT EXISTS XStopClass_StudentNo ON XStopClass (StudentNo);

-- Resumptions (复学).
CREATE TABLE IF NOT EXISTS XResumeClass (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    ResumeDate TEXT COLLATE NOCASE,
    ToClass    TEXT COLLATE NOCASE,       -- name of the class entered
    Note       TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XResumeClass_ClassID ON XResumeClass (ClassID);
CREATE INDEX IF NOT EXISTS XResumeClass_StudentNo ON XResumeClass (StudentNo);

-- Leaving school (退学).
CREATE TABLE IF NOT EXISTS XLeaveSchool (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    SrcClass   TEXT COLLATE NOCASE,
    LeaveDate  TEXT COLLATE NOCASE,
    LeaveCause TEXT COLLATE NOCASE,
    Note       TEXT COLLATE NOCASE,
    HomeAddr   TEXT COLLATE NOCASE        -- the student's home address at the time
);
CREATE INDEX IF NOT EXISTS XLeaveSchool_ClassID ON XLeaveSchool (ClassID);
CREATE INDEX IF NOT EXISTS XLeaveSchool_StudentNo ON XLeaveSchool (StudentNo);

-- Deaths (死亡).
CREATE TABLE IF NOT EXISTS XDied (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    DieDate   TEXT COLLATE NOCASE,
    Note      TEXT COLLATE NOCASE,
    HomeAddr  TEXT COLLATE NOCASE,
    HomeTel   TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XDied_ClassID ON XDied (ClassID);
CREATE INDEX IF NOT EXISTS XDied_StudentNo ON XDied (StudentNo);

-- Losses (流失).
CREATE TABLE IF NOT EXISTS XLost (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    LostDate  TEXT COLLATE NOCASE,
    Note      TEXT COLLATE NOCASE,
    HomeAddr  TEXT COLLATE NOCASE,
    HomeTel   TEXT COLLATE NOCASE,
    IsUnLost  INTEGER DEFAULT 0           -- 1 once recovered
);
CREATE INDEX IF NOT EXISTS XLost_ClassID ON XLost (ClassID);
CREATE INDEX IF NOT EXISTS XLost_StudentNo ON XLost (StudentNo);

-- Recoveries of lost students (流失回收).
CREATE TABLE IF NOT EXISTS XUnLost (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID    INTEGER,
    Name       TEXT COLLATE NOCASE,
    StudentNo  TEXT COLLATE NOCASE,
    UnLostDate TEXT COLLATE NOCASE,
    ToClass    TEXT COLLATE NOCASE,
    Note       TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XUnLost_ClassID ON XUnLost (ClassID);
CREATE INDEX IF NOT EXISTS XUnLost_StudentNo ON XUnLost (StudentNo);

-- Demotions (降级).
CREATE TABLE IF NOT EXISTS XDegrade (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    ChgDate   TEXT COLLATE NOCASE,
    DstClass  TEXT COLLATE NOCASE,        -- name of the class entered
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XDegrade_ClassID ON XDegrade (ClassID);
CREATE INDEX IF NOT EXISTS XDegrade_StudentNo ON XDegrade (StudentNo);

-- Grade skips (跳级).
CREATE TABLE IF NOT EXISTS XSkipGrade (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    ChgDate   TEXT COLLATE NOCASE,
    DstClass  TEXT COLLATE NOCASE,
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XSkipGrade_ClassID ON XSkipGrade (ClassID);
CREATE INDEX IF NOT EXISTS XSkipGrade_StudentNo ON XSkipGrade (StudentNo);

-- Class changes (转班).
CREATE TABLE IF NOT EXISTS XChgClass (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassID   INTEGER,
    Name      TEXT COLLATE NOCASE,
    StudentNo TEXT COLLATE NOCASE,
    SrcClass  TEXT COLLATE NOCASE,
    ChgDate   TEXT COLLATE NOCASE,
    DstClass  TEXT COLLATE NOCASE,
    Note      TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XChgClass_ClassID ON XChgClass (ClassID);
CREATE INDEX IF NOT EXISTS XChgClass_StudentNo ON XChgClass (StudentNo);

------------------------------------------------------------------------------------------------
-- Student cards
------------------------------------------------------------------------------------------------

-- Record of schooling (个人简历).
CREATE TABLE IF NOT EXISTS XResume (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentID  INTEGER,
    DateFromTo TEXT COLLATE NOCASE,       -- 何年何月至何年何月
    InSchool   TEXT COLLATE NOCASE        -- 在何校学习
);
CREATE INDEX IF NOT EXISTS XResume_StudentID ON XResume (StudentID);

-- Family members (家庭成员).
CREATE TABLE IF NOT EXISTS XFamilial (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentID    INTEGER,
    Relation     TEXT COLLATE NOCASE,     -- 家庭成员关系
    Name         TEXT COLLATE NOCASE,     -- member's name
    Age          INTEGER,
    PoliticsInfo TEXT COLLATE NOCASE,
    JobInfot     TEXT COLLATE NOCASE,     -- employer, post and address
    Tel          TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS XFamilial_StudentID ON XFamilial (StudentID);

-- Yearly remarks (学年评语).
CREATE TABLE IF NOT EXISTS XRemark (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentID    INTEGER,
    AcademicYear TEXT COLLATE NOCASE,     -- such as 2024-2025
    Term         TEXT COLLATE NOCASE,
    Remark       TEXT COLLATE NOCASE,
    RPAndDate    TEXT COLLATE NOCASE,     -- rewards and punishments with their dates
    CaseWork     TEXT COLLATE NOCASE,     -- social work held
    BanZhuRen    TEXT COLLATE NOCASE      -- head teacher
);
CREATE INDEX IF NOT EXISTS XRemark_StudentID ON XRemark (StudentID);

-- Attendance (考勤统计).
CREATE TABLE IF NOT EXISTS XKaoQing (
    ID                 INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentID          INTEGER,
    GradeClass         TEXT COLLATE NOCASE, -- class name when the row was made
    AcademicYear       TEXT COLLATE NOCASE,
    Term               TEXT COLLATE NOCASE,
    RrivateAffairLeave INTEGER,             -- days of personal leave
    SickLeave          INTEGER,             -- days of sick leave
    CutSchool          INTEGER,             -- truancies
    BeLateFor          INTEGER,             -- late arrivals
    LeaveEarly         INTEGER              -- early leavings
);
CREATE INDEX IF NOT EXISTS XKaoQing_StudentID ON XKaoQing (StudentID);

-- Card rows joined with their student, as the card windows show them.
CREATE VIEW IF NOT EXISTS VResume AS
    SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo,
           XResume.ID, XResume.StudentID, XResume.DateFromTo, XResume.InSchool
    FROM XResume INNER JOIN XStudents ON XResume.StudentID = XStudents.ID;

CREATE VIEW IF NOT EXISTS VFamilial AS
    SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo,
           XFamilial.ID, XFamilial.StudentID, XFamilial.Relation, XFamilial.Name, XFamilial.Age,
           XFamilial.PoliticsInfo, XFamilial.JobInfot, XFamilial.Tel
    FROM XFamilial INNER JOIN XStudents ON XFamilial.StudentID = XStudents.ID;

CREATE VIEW IF NOT EXISTS VRemark AS
    SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo,
           XRemark.ID, XRemark.StudentID, XRemark.AcademicYear, XRemark.Term, XRemark.Remark,
           XRemark.RPAndDate, XRemark.CaseWork, XRemark.BanZhuRen
    FROM XRemark INNER JOIN XStudents ON XRemark.StudentID = XStudents.ID;

CREATE VIEW IF NOT EXISTS VKaoQing AS
    SELECT XStudents.ClassID, XStudents.Name AS StuName, XStudents.StudentNo,
           XKaoQing.ID, XKaoQing.StudentID, XKaoQing.GradeClass, XKaoQing.AcademicYear, XKaoQing.Term,
           XKaoQing.RrivateAffairLeave, XKaoQing.SickLeave, XKaoQing.CutSchool, XKaoQing.BeLateFor,
           XKaoQing.LeaveEarly
    FROM XKaoQing INNER JOIN XStudents ON XKaoQing.StudentID = XStudents.ID;

-- One row per student with the text of the student's state, counted by the state statistics.
CREATE VIEW IF NOT EXISTS VStateTotal AS
    SELECT XStudents.ID, XStudents.ClassID, XCodeData.CodeValue
    FROM XStudents INNER JOIN XCodeData ON XStudents.State = XCodeData.ID;

------------------------------------------------------------------------------------------------
-- Examinations (grade program). Each examination's score table "CGradeScore" + ID is made by the
-- program when the examination is created.
------------------------------------------------------------------------------------------------

-- Examinations.
CREATE TABLE IF NOT EXISTS CExam (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    ExamName       TEXT COLLATE NOCASE,   -- unique name
    AcademicYear   TEXT COLLATE NOCASE,   -- such as 2024-2025
    Term           TEXT COLLATE NOCASE,   -- a value of 学期
    ExamKind       TEXT COLLATE NOCASE,   -- a value of 考试类型
    ExamOvered     INTEGER DEFAULT 0,     -- 1 closed, scores read-only
    GradeTableName TEXT COLLATE NOCASE    -- 'CGradeScore' + ID
);

-- Subjects of the examinations; ExamID -1 marks the subject template. The new-examination dialog
-- copies template rows by position of the columns after ExamID, so keep the column order.
CREATE TABLE IF NOT EXISTS CSubjects (
    ID               INTEGER PRIMARY KEY AUTOINCREMENT,
    ExamID           INTEGER,
    SubjectIndex     INTEGER,                          -- 0-based position in the list
    SubjectName      TEXT COLLATE NOCASE,              -- 'Subject' + SubjectIndex
    SubjectName_c    TEXT COLLATE NOCASE,              -- display name, also the score column's name
    SubjectKind      INTEGER DEFAULT 0,                -- 0 考试 (scored), 1 考查 (assessed)
    SubjectDataType  TEXT COLLATE NOCASE DEFAULT '数值', -- 数值 or 文本
    DecimalDigits    INTEGER DEFAULT 1,
    MaxValue         INTEGER DEFAULT 100,              -- full marks
    ExcellencePoint  INTEGER DEFAULT 90,               -- 优秀
    GoodPoint        INTEGER DEFAULT 80,               -- 优良
    MiddlingPoint    INTEGER DEFAULT 70,               -- 中等
    PassPoint        INTEGER DEFAULT 60,               -- 及格
    FailPoint        INTEGER DEFAULT 40,               -- 差分
    MinValue         INTEGER DEFAULT 0,
    InputKind        INTEGER DEFAULT 0,                -- 0 entered by hand, 1 computed from the formula
    CalculateExpr_c  TEXT COLLATE NOCASE,              -- formula over the subjects' display names
    CalculateWhere_c TEXT COLLATE NOCASE,              -- condition of the formula, empty for none
    CalculateExpr    TEXT COLLATE NOCASE,
    CalculateWhere   TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS CSubjects_ExamID ON CSubjects (ExamID);

-- Subject teachers of each examination and class; SubjectID -1 is the head-teacher row.
CREATE TABLE IF NOT EXISTS CTeachers (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    ExamID      INTEGER,
    ClassID     INTEGER,
    SubjectID   INTEGER,
    TeacherName TEXT COLLATE NOCASE,
    TeacherCode TEXT COLLATE NOCASE       -- CTeacherCode.CID
);
CREATE INDEX IF NOT EXISTS CTeachers_ExamID ON CTeachers (ExamID);
CREATE INDEX IF NOT EXISTS CTeachers_ClassID ON CTeachers (ClassID);

-- Teacher list.
CREATE TABLE IF NOT EXISTS CTeacherCode (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CID         TEXT COLLATE NOCASE,      -- teacher code
    TeacherName TEXT COLLATE NOCASE
);
