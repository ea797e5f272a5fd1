-- Other expenses paid out of one settlement account RePayType.
Create Table CWExpense (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CWExpense_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CWExpense_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo),
    Constraint FK_CWExpense_JBAccountDetail Foreign Key (RePayType) References JBAccountDetail(AccSubjectNo)
)
GO

-- Other expense lines: an expense item and its amount.
Create Table CWExpenseDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    ExpenseNo varchar(20) Null,
    ExpenseCode varchar(20) Null,
    ExpenseName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CWExpenseDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CWExpenseDetail_JBExpense Foreign Key (ExpenseNo) References JBExpense(ExpenseNo)
)
GO

-- Other income taken into one settlement account RePayType.
Create Table CWInCome (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    RePayType varchar(20) Null,
    RePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CWInCome_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CWInCome_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo),
    Constraint FK_CWInCome_JBAccountDetail Foreign Key (RePayType) References JBAccountDetail(AccSubjectNo)
)
GO

-- Other income lines: an income item and its amount.
Create Table CWInComeDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    ExpenseNo varchar(20) Null,
    ExpenseCode varchar(20) Null,
    ExpenseName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CWInComeDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CWInComeDetail_JBExpense Foreign Key (ExpenseNo) References JBExpense(ExpenseNo)
)
GO

-- Bank deposits, withdrawals and transfers; Amount: the total of the lines.
Create Table CWBank (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null,
    RedFlag bit Null Default 0,
    RedMan varchar(30) Null,
    RedDate datetime Null,
    HasRed bit Null Default 0,
    Constraint FK_CWBank_JBDepartMent Foreign Key (DepartmentNo) References JBDepartMent(DepartmentNo),
    Constraint FK_CWBank_JBEmployee Foreign Key (EmployeeNo) References JBEmployee(EmployeeNo)
)
GO

-- Bank lines: Amount moves out of OutRePayType into InRePayType.
Create Table CWBankDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    OutRePayType varchar(20) Null,
    OutRePayName varchar(50) Null,
    InRePayType varchar(20) Null,
    InRePayName varchar(50) Null,
    Amount numeric(18,2) Null Default 0,
    Memo varchar(255) Null,
    Constraint PK_CWBankDetail Primary Key (OrderNo, SerialNo),
    Constraint FK_CWBankDetail_Out Foreign Key (OutRePayType) References JBAccountDetail(AccSubjectNo),
    Constraint FK_CWBankDetail_In Foreign Key (InRePayType) References JBAccountDetail(AccSubjectNo)
)
GO
