-- Installed rows of a new data database "Quilldata.mdb", laid down once after Quilldata.sql
-- (the setup code runs this file inside one transaction).
-- Rows refer to each other by subqueries on names, never by hard-coded IDs.

------------------------------------------------------------------------------------------------
-- Top node of the school structure
------------------------------------------------------------------------------------------------

INSERT INTO XClassStru (UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind)
VALUES ('01', '0', '教育局', 1, -2);

------------------------------------------------------------------------------------------------
-- Code classes. Each class: its header row ('#Keep Kind#', CodeKind 0 = shipped class; classes
-- a user creates get 1), then its values in pick-list order.
------------------------------------------------------------------------------------------------

-- Student states; one for every action code and every way of leaving the roll.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('学生状态', '#Keep Kind#', 0),
    ('学生状态', '在读', 0),
    ('学生状态', '借入', 0),
    ('学生状态', '转入', 0),
    ('学生状态', '复学', 0),
    ('学生状态', '回收', 0),
    ('学生状态', '返校', 0),
    ('学生状态', '借出', 0),
    ('学生状态', '休学', 0),
    ('学生状态', '流失', 0),
    ('学生状态', '转出', 0),
    ('学生状态', '退学', 0),
    ('学生状态', '死亡', 0),
    ('学生状态', '毕业', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('性别', '#Keep Kind#', 0),
    ('性别', '男', 0),
    ('性别', '女', 0);

-- The 56 nationalities in their standard order.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('民族', '#Keep Kind#', 0),
    ('民族', '汉族', 0), ('民族', '蒙古族', 0), ('民族', '回族', 0), ('民族', '藏族', 0),
    ('民族', '维吾尔族', 0), ('民族', '苗族', 0), ('民族', '彝族', 0), ('民族', '壮族', 0),
    ('民族', '布依族', 0), ('民族', '朝鲜族', 0), ('民族', '满族', 0), ('民族', '侗族', 0),
    ('民族', '瑶族', 0), ('民族', '白族', 0), ('民族', '土家族', 0), ('民族', '哈尼族', 0),
    ('民族', '哈萨克族', 0), ('民族', '傣族', 0), ('民族', '黎族', 0), ('民族', '傈僳族', 0),
    ('民族', '佤族', 0), ('民族', '畲族', 0), ('民族', '高山族', 0), ('民族', '拉祜族', 0),
    ('民族', '水族', 0), ('民族', '东乡族', 0), ('民族', '纳西族', 0), ('民族', '景颇族', 0),
    ('民族', '柯尔克孜族', 0), ('民族', '土族', 0), ('民族', '达斡尔族', 0), ('民族', '仫佬族', 0),
    ('民族', '羌族', 0), ('民族', '布朗族', 0), ('民族', '撒拉族', 0), ('民族', '毛南族', 0),
    ('民族', '仡佬族', 0), ('民族', '锡伯族', 0), ('民族', '阿昌族', 0), ('民族', '普米族', 0),
    ('民族', '塔吉克族', 0), ('民族', '怒族', 0), ('民族', '乌孜别克族', 0), ('民族', '俄罗斯族', 0),
    ('民族', '鄂温克族', 0), ('民族', '德昂族', 0), ('民族', '保安族', 0), ('民族', '裕固族', 0),
    ('民族', '京族', 0), ('民族', '塔塔尔族', 0), ('民族', '独龙族', 0), ('民族', '鄂伦春族', 0),
    ('民族', '赫哲族', 0), ('民族', '门巴族', 0), ('民族', '珞巴族', 0), ('民族', '基诺族', 0);

-- Native place by province-level division; schools add their own cities and counties.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('籍贯', '#Keep Kind#', 0),
    ('籍贯', '北京市', 0), ('籍贯', '天津市', 0), ('籍贯', '河北省', 0), ('籍贯', '山西省', 0),
    ('籍贯', '内蒙古自治区', 0), ('籍贯', '辽宁省', 0), ('籍贯', '吉林省', 0), ('籍贯', '黑龙江省', 0),
    ('籍贯', '上海市', 0), ('籍贯', '江苏省', 0), ('籍贯', '浙江省', 0), ('籍贯', '安徽省', 0),
    ('籍贯', '福建省', 0), ('籍贯', '江西省', 0), ('籍贯', '山东省', 0), ('籍贯', '河南省', 0),
    ('籍贯', '湖北省', 0), ('籍贯', '湖南省', 0), ('籍贯', '广东省', 0), ('籍贯', '广西壮族自治区', 0),
    ('籍贯', '海南省', 0), ('籍贯', '重庆市', 0), ('籍贯', '四川省', 0), ('籍贯', '贵州省', 0),
    ('籍贯', '云南省', 0), ('籍贯', '西藏自治区', 0), ('籍贯', '陕西省', 0), ('籍贯', '甘肃省', 0),
    ('籍贯', '青海省', 0), ('籍贯', '宁夏回族自治区', 0), ('籍贯', '新疆维吾尔自治区', 0),
    ('籍贯', '台湾省', 0), ('籍贯', '香港特别行政区', 0), ('籍贯', '澳门特别行政区', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('政治面貌', '#Keep Kind#', 0),
    ('政治面貌', '群众', 0),
    ('政治面貌', '少先队员', 0),
    ('政治面貌', '共青团员', 0),
    ('政治面貌', '中共预备党员', 0),
    ('政治面貌', '中共党员', 0),
    ('政治面貌', '民主党派', 0),
    ('政治面貌', '无党派人士', 0);

-- Pick lists of further student columns.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('户口性质', '#Keep Kind#', 0),
    ('户口性质', '城镇', 0),
    ('户口性质', '农村', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('入学方式', '#Keep Kind#', 0),
    ('入学方式', '就近入学', 0),
    ('入学方式', '统一招生', 0),
    ('入学方式', '转学', 0),
    ('入学方式', '借读', 0),
    ('入学方式', '其他', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('健康状况', '#Keep Kind#', 0),
    ('健康状况', '健康', 0),
    ('健康状况', '良好', 0),
    ('健康状况', '一般', 0),
    ('健康状况', '较弱', 0),
    ('健康状况', '有慢性病', 0),
    ('健康状况', '残疾', 0);

-- Attribute rows of the reward and punishment dialogs: each row's caption names its pick-list class.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('奖励种类', '#Keep Kind#', 0),
    ('奖励种类', '三好学生', 0),
    ('奖励种类', '优秀学生干部', 0),
    ('奖励种类', '优秀共青团员', 0),
    ('奖励种类', '优秀少先队员', 0),
    ('奖励种类', '学习标兵', 0),
    ('奖励种类', '进步奖', 0),
    ('奖励种类', '文明学生', 0),
    ('奖励种类', '竞赛获奖', 0),
    ('奖励种类', '表扬', 0),
    ('奖励种类', '嘉奖', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('奖励单位', '#Keep Kind#', 0),
    ('奖励单位', '班级', 0),
    ('奖励单位', '学校', 0),
    ('奖励单位', '乡(镇)教育办', 0),
    ('奖励单位', '区(县)教育局', 0),
    ('奖励单位', '市教育局', 0),
    ('奖励单位', '省教育厅', 0),
    ('奖励单位', '教育部', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('处罚种类', '#Keep Kind#', 0),
    ('处罚种类', '通报批评', 0),
    ('处罚种类', '警告', 0),
    ('处罚种类', '严重警告', 0),
    ('处罚种类', '记过', 0),
    ('处罚种类', '记大过', 0),
    ('处罚种类', '留校察看', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('处罚单位', '#Keep Kind#', 0),
    ('处罚单位', '班级', 0),
    ('处罚单位', '学校', 0),
    ('处罚单位', '区(县)教育局', 0);

-- Attribute rows of the movement dialogs. The school lists start empty: each district enters
-- the schools it exchanges students with.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('借读学校', '#Keep Kind#', 0),
    ('转至学校', '#Keep Kind#', 0),
    ('来自学校', '#Keep Kind#', 0);

INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('退学原因', '#Keep Kind#', 0),
    ('退学原因', '家庭经济困难', 0),
    ('退学原因', '厌学', 0),
    ('退学原因', '疾病', 0),
    ('退学原因', '外出务工', 0),
    ('退学原因', '随家长迁居', 0),
    ('退学原因', '出国(境)', 0),
    ('退学原因', '其他', 0);

-- Pick list of the note row of every attribute dialog; starts empty for the school's usual notes.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('备注', '#Keep Kind#', 0);

-- Card and health-card columns, examinations.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('家庭成员关系', '#Keep Kind#', 0),
    ('家庭成员关系', '父亲', 0),
    ('家庭成员关系', '母亲', 0),
    ('家庭成员关系', '祖父', 0),
    ('家庭成员关系', '祖母', 0),
    ('家庭成员关系', '外祖父', 0),
    ('家庭成员关系', '外祖母', 0),
    ('家庭成员关系', '哥哥', 0),
    ('家庭成员关系', '姐姐', 0),
    ('家庭成员关系', '弟弟', 0),
    ('家庭成员关系', '妹妹', 0),
    ('家庭成员关系', '监护人', 0),
    ('家庭成员关系', '其他亲属', 0);

-- School years as start year "-" end year; the cards read the year after the "-".
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('学年', '#Keep Kind#', 0),
    ('学年', '2018-2019', 0), ('学年', '2019-2020', 0), ('学年', '2020-2021', 0),
    ('学年', '2021-2022', 0), ('学年', '2022-2023', 0), ('学年', '2023-2024', 0),
    ('学年', '2024-2025', 0), ('学年', '2025-2026', 0), ('学年', '2026-2027', 0),
    ('学年', '2027-2028', 0), ('学年', '2028-2029', 0), ('学年', '2029-2030', 0),
    ('学年', '2030-2031', 0), ('学年', '2031-2032', 0), ('学年', '2032-2033', 0),
    ('学年', '2033-2034', 0), ('学年', '2034-2035', 0), ('学年', '2035-2036', 0);

-- "第二学期" is one of the texts the cards read as the second term.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('学期', '#Keep Kind#', 0),
    ('学期', '第一学期', 0),
    ('学期', '第二学期', 0);

-- The record cards take the examinations whose kind contains "期末".
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('考试类型', '#Keep Kind#', 0),
    ('考试类型', '期中考试', 0),
    ('考试类型', '期末考试', 0),
    ('考试类型', '月考', 0),
    ('考试类型', '单元测验', 0),
    ('考试类型', '模拟考试', 0),
    ('考试类型', '毕业考试', 0),
    ('考试类型', '升学考试', 0);

-- Grades of assessed (考查) subjects.
INSERT INTO XCodeData (CodeTypeName, CodeValue, CodeKind) VALUES
    ('考查成绩标准', '#Keep Kind#', 0),
    ('考查成绩标准', '优秀', 0),
    ('考查成绩标准', '良好', 0),
    ('考查成绩标准', '中等', 0),
    ('考查成绩标准', '及格', 0),
    ('考查成绩标准', '不及格', 0);

------------------------------------------------------------------------------------------------
-- State set by each system action
------------------------------------------------------------------------------------------------

INSERT INTO XStateSet (NameCh, NameEn, StateID)
SELECT a.column1, a.column2,
       (SELECT s.ID FROM XCodeData s WHERE s.CodeTypeName = '学生状态' AND s.CodeValue = a.column3)
FROM (VALUES
    ('学生入籍', 'RJ', '在读'),
    ('学生借出', 'JC', '借出'),
    ('学生休学', 'XX', '休学'),
    ('学生流失', 'LS', '流失'),
    ('学生借入', 'JR', '借入'),
    ('学生转入', 'ZR', '转入'),
    ('学生复学', 'FX', '复学'),
    ('流失学生回收', 'HS', '回收'),
    ('借出学生返校', 'JF', '返校')
) AS a;

------------------------------------------------------------------------------------------------
-- Data dictionary. The rows are collected table by table in a scratch table and then written
-- with the pick-list class resolved to the ID of its header row (0 for no class).
--   idx      FieldIndex, the column order
--   vis      FieldVisibled
--   width    FieldColWidth, -1 for the grid's default
--   sys      SystemField: key and bookkeeping columns the user does not configure
--   sort     CanIndex
--   kind     FieldDataType: 文本, 日期 (dates are converted on import), 数值, 图像
--   class    name of the code class giving the pick list, or NULL
------------------------------------------------------------------------------------------------

CREATE TEMP TABLE DictSeed (
    TableName, TableName_c, FieldIndex, FieldName, FieldName_c,
    FieldVisibled, FieldColWidth, SystemField, CanIndex, FieldDataType, CodeClass
);

INSERT INTO DictSeed SELECT 'XStudents', '学生基本信息', * FROM (VALUES
    -- idx field              caption      vis width sys sort kind    class
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  96,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'Sex',              '性别',       1,  40,  0,  1,  '文本', '性别'),
    ( 5, 'BornDate',         '出生日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'Folk',             '民族',       1,  70,  0,  1,  '文本', '民族'),
    ( 7, 'NativePlace',      '籍贯',       1, 120,  0,  1,  '文本', '籍贯'),
    ( 8, 'PoliticsInfo',     '政治面貌',   1,  80,  0,  1,  '文本', '政治面貌'),
    ( 9, 'CityOrCountry',    '户口性质',   1,  70,  0,  1,  '文本', '户口性质'),
    (10, 'IDCardNo',         '身份证号',   1, 150,  0,  0,  '文本', NULL),
    (11, 'InSchoolDate',     '入学日期',   1,  90,  0,  1,  '日期', NULL),
    (12, 'InSchoolKind',     '入学方式',   1,  80,  0,  1,  '文本', '入学方式'),
    (13, 'InteamDate',       '入队日期',   0,  90,  0,  0,  '日期', NULL),
    (14, 'IsMemberDate',     '入团日期',   0,  90,  0,  0,  '日期', NULL),
    (15, 'HouseholderName',  '家长姓名',   1,  80,  0,  0,  '文本', NULL),
    (16, 'HomeAddress',      '家庭地址',   1, 200,  0,  0,  '文本', NULL),
    (17, 'Postalcode',       '邮政编码',   1,  70,  0,  0,  '文本', NULL),
    (18, 'Tel',              '联系电话',   1, 100,  0,  0,  '文本', NULL),
    (19, 'Health',           '健康状况',   0,  -1,  0,  1,  '文本', '健康状况'),
    (20, 'Speciality',       '特长爱好',   0,  -1,  0,  0,  '文本', NULL),
    (21, 'NoteText',         '备注',       1, 200,  0,  0,  '文本', NULL),
    (22, 'Photo',            '照片',       1,  -1,  0,  0,  '图像', NULL),
    (23, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL),
    (24, 'StudentKind',      '学生类别',   0,  -1,  1,  0,  '数值', NULL),
    (25, 'State',            '学生状态',   0,  -1,  1,  0,  '数值', '学生状态')
);

-- Name first: the imports pair consecutive fields with consecutive source columns.
INSERT INTO DictSeed SELECT 'XToSchool', '新生录取名单', * FROM (VALUES
    ( 1, 'Name',             '姓名',       1,  90,  0,  1,  '文本', NULL),
    ( 2, 'Sex',              '性别',       1,  30,  0,  1,  '文本', '性别'),
    ( 3, 'BornDate',         '出生日期',   1,  80,  0,  1,  '日期', NULL),
    ( 4, 'Folk',             '民族',       1, 108,  0,  1,  '文本', '民族'),
    ( 5, 'NativePlace',      '籍贯',       1, 154,  0,  1,  '文本', '籍贯'),
    ( 6, 'PoliticsInfo',     '政治面貌',   1,  91,  0,  1,  '文本', '政治面貌'),
    ( 7, 'HouseHolderName',  '家长姓名',   1,  60,  0,  0,  '文本', NULL),
    ( 8, 'HomeAddress',      '家庭地址',   1, 154,  0,  0,  '文本', NULL),
    ( 9, 'Tel',              '联系电话',   1,  90,  0,  0,  '文本', NULL),
    (10, 'Postalcode',       '邮政编码',   1,  55,  0,  0,  '文本', NULL),
    (11, 'Score',            '入学总分',   1,  61,  0,  1,  '数值', NULL),
    (12, 'StudentNo',        '学号',       0,  -1,  1,  1,  '文本', NULL),
    (13, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    (14, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XUnconvty', '学生异动明细', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'UnconvKind',       '异动类型',   1,  80,  0,  1,  '文本', NULL),
    ( 5, 'UnconvDate',       '异动日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'SrcClass',         '来源',       1, 140,  0,  1,  '文本', NULL),
    ( 7, 'DstClass',         '去向',       1, 140,  0,  1,  '文本', NULL),
    ( 8, 'Note',             '备注',       1, 200,  0,  0,  '文本', NULL),
    ( 9, 'ChangeKind',       '变动类别',   0,  -1,  1,  0,  '数值', NULL),
    (10, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XHortation', '学生奖励情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'Kind',             '奖励种类',   1, 120,  0,  1,  '文本', '奖励种类'),
    ( 5, 'ByUnit',           '奖励单位',   1, 120,  0,  1,  '文本', '奖励单位'),
    ( 6, 'HortationDate',    '奖励日期',   1,  90,  0,  1,  '日期', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XPunish', '学生处罚情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'Kind',             '处罚种类',   1, 120,  0,  1,  '文本', '处罚种类'),
    ( 5, 'ByUnit',           '处罚单位',   1, 120,  0,  1,  '文本', '处罚单位'),
    ( 6, 'PunishDate',       '处罚日期',   1,  90,  0,  1,  '日期', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XOutClassJ', '学生借出情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'OutDate',          '借出日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'To',               '借读学校',   1, 150,  0,  1,  '文本', '借读学校'),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'IsReSchool',       '是否返校',   1,  60,  0,  1,  '数值', NULL),
    ( 9, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XOutClassZ', '学生转出情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'OutDate',          '转出日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'To',               '转至学校',   1, 150,  0,  1,  '文本', '转至学校'),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XInClassJ', '学生借入情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'InDate',           '开始借读日期', 1, 90, 0,  1,  '日期', NULL),
    ( 5, 'From',             '来自学校',   1, 150,  0,  1,  '文本', '来自学校'),
    ( 6, 'ToClass',          '借读班级',   1, 120,  0,  1,  '文本', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XInClassZ', '学生转入情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'InDate',           '转入日期',   1,  90,  0,  1,  '日期', NULL),
    ( 5, 'From',             '来自学校',   1, 150,  0,  1,  '文本', '来自学校'),
    ( 6, 'ToClass',          '转入班级',   1, 120,  0,  1,  '文本', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XStopClass', '学生休学情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'StopDate',         '休学日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'BeginDate',        '休学开始日期', 1, 90, 0,  1,  '日期', NULL),
    ( 7, 'EndDAte',          '休学结束日期', 1, 90, 0,  1,  '日期', NULL),
    ( 8, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 9, 'IsResume',         '是否复学',   1,  60,  0,  1,  '数值', NULL),
    (10, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XResumeClass', '学生复学情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'ResumeDate',       '复学日期',   1,  90,  0,  1,  '日期', NULL),
    ( 5, 'ToClass',          '编入班级',   1, 120,  0,  1,  '文本', NULL),
    ( 6, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 7, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XLost', '学生流失情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'LostDate',         '流失日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 7, 'HomeAddr',         '家庭地址',   1, 180,  0,  0,  '文本', NULL),
    ( 8, 'HomeTel',          '家庭电话',   1, 100,  0,  0,  '文本', NULL),
    ( 9, 'IsUnLost',         '是否回收',   1,  60,  0,  1,  '数值', NULL),
    (10, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XUnLost', '流失回收情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'UnLostDate',       '流失回收日期', 1, 90, 0,  1,  '日期', NULL),
    ( 5, 'ToClass',          '编入班级',   1, 120,  0,  1,  '文本', NULL),
    ( 6, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 7, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XDied', '学生死亡情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'DieDate',          '死亡日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 7, 'HomeAddr',         '家庭地址',   1, 180,  0,  0,  '文本', NULL),
    ( 8, 'HomeTel',          '家庭电话',   1, 100,  0,  0,  '文本', NULL),
    ( 9, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XLeaveSchool', '学生退学情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'LeaveDate',        '退学日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'LeaveCause',       '退学原因',   1, 120,  0,  1,  '文本', '退学原因'),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'HomeAddr',         '家庭地址',   1, 180,  0,  0,  '文本', NULL),
    ( 9, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XDegrade', '学生降级情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'ChgDate',          '降级日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'DstClass',         '降至班级',   1, 120,  0,  1,  '文本', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XSkipGrade', '学生跳级情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'ChgDate',          '跳级日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'DstClass',         '跳至班级',   1, 120,  0,  1,  '文本', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

INSERT INTO DictSeed SELECT 'XChgClass', '学生转班情况', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentNo',        '学号',       1,  80,  0,  1,  '文本', NULL),
    ( 3, 'Name',             '姓名',       1,  80,  0,  1,  '文本', NULL),
    ( 4, 'SrcClass',         '原班级',     1, 120,  0,  1,  '文本', NULL),
    ( 5, 'ChgDate',          '转班日期',   1,  90,  0,  1,  '日期', NULL),
    ( 6, 'DstClass',         '目标班级',   1, 120,  0,  1,  '文本', NULL),
    ( 7, 'Note',             '备注',       1, 180,  0,  0,  '文本', '备注'),
    ( 8, 'ClassID',          '班级',       0,  -1,  1,  0,  '数值', NULL)
);

-- Card tables: captions are the card grids' column titles, by which the batch entry finds the rows.
INSERT INTO DictSeed SELECT 'XResume', '个人简历', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentID',        '学生编号',   0,  -1,  1,  0,  '数值', NULL),
    ( 3, 'DateFromTo',       '何年何月至何年何月', 1, 284, 0, 1, '文本', NULL),
    ( 4, 'InSchool',         '在何校学习', 1, 276,  0,  1,  '文本', NULL)
);

INSERT INTO DictSeed SELECT 'XFamilial', '家庭成员', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentID',        '学生编号',   0,  -1,  1,  0,  '数值', NULL),
    ( 3, 'Relation',         '家庭成员关系', 1, 79, 0,  1,  '文本', '家庭成员关系'),
    ( 4, 'Name',             '成员姓名',   1,  85,  0,  1,  '文本', NULL),
    ( 5, 'Age',              '年龄',       1,  40,  0,  1,  '数值', NULL),
    ( 6, 'PoliticsInfo',     '政治面貌',   1,  85,  0,  1,  '文本', '政治面貌'),
    ( 7, 'JobInfot',         '工作单位、职务、地址', 1, 182, 0, 0, '文本', NULL),
    ( 8, 'Tel',              '联系电话',   1,  86,  0,  0,  '文本', NULL)
);

INSERT INTO DictSeed SELECT 'XRemark', '学年评语', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentID',        '学生编号',   0,  -1,  1,  0,  '数值', NULL),
    ( 3, 'AcademicYear',     '学年',       1,  56,  0,  1,  '文本', '学年'),
    ( 4, 'Term',             '学期',       1,  66,  0,  1,  '文本', '学期'),
    ( 5, 'Remark',           '评语',       1, 211,  0,  0,  '文本', NULL),
    ( 6, 'RPAndDate',        '奖惩及日期', 1, 105,  0,  0,  '文本', NULL),
    ( 7, 'CaseWork',         '担任何社会工作', 1, 104, 0, 0, '文本', NULL),
    ( 8, 'BanZhuRen',        '班主任',     1,  -1,  0,  1,  '文本', NULL)
);

INSERT INTO DictSeed SELECT 'XKaoQing', '考勤统计', * FROM (VALUES
    ( 1, 'ID',               '编号',       0,  -1,  1,  0,  '数值', NULL),
    ( 2, 'StudentID',        '学生编号',   0,  -1,  1,  0,  '数值', NULL),
    ( 3, 'GradeClass',       '班级',       1, 103,  0,  1,  '文本', NULL),
    ( 4, 'AcademicYear',     '学年',       1,  56,  0,  1,  '文本', '学年'),
    ( 5, 'Term',             '学期',       1,  66,  0,  1,  '文本', '学期'),
    ( 6, 'RrivateAffairLeave', '事假(天)', 1,  -1,  0,  1,  '数值', NULL),
    ( 7, 'SickLeave',        '病假(天)',   1,  -1,  0,  1,  '数值', NULL),
    ( 8, 'CutSchool',        '旷课(次)',   1,  -1,  0,  1,  '数值', NULL),
    ( 9, 'BeLateFor',        '迟到(次)',   1,  -1,  0,  1,  '数值', NULL),
    (10, 'LeaveEarly',       '早退(次)',   1,  65,  0,  1,  '数值', NULL)
);

INSERT INTO XDataDict (TableName, TableName_c, FieldIndex, FieldName, FieldName_c, FieldVisibled,
                       FieldColWidth, SystemField, CanIndex, FieldDataType, FieldDataCode)
SELECT d.TableName, d.TableName_c, d.FieldIndex, d.FieldName, d.FieldName_c, d.FieldVisibled,
       d.FieldColWidth, d.SystemField, d.CanIndex, d.FieldDataType,
       CASE WHEN d.CodeClass IS NULL THEN 0
            ELSE (SELECT h.ID FROM XCodeData h WHERE h.CodeTypeName = d.CodeClass AND h.CodeValue = '#Keep Kind#')
       END
FROM DictSeed d
ORDER BY d.rowid;

DROP TABLE DictSeed;
