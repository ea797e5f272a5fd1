-- The work calendar: one row per saved date, IsWork 0 a working day, 1 a rest day.
Create Table JBWorkDate (
    WorkDate datetime Not Null Primary Key,
    IsWork int Null Default 0
)
GO

-- The roster: one row per employee and date, made from the calendar
-- (IsPbSet 0) or set by hand (IsPbSet 1), with the day's times and fines.
Create Table JBPBSet (
    PBSetID int Identity(1,1) Not Null Primary Key,
    WorkDate datetime Not Null,
    EmployeeNo varchar(20) Not Null,
    IsWork bit Null Default 0,
    IsPbSet bit Null Default 0,
    OnDutyTime datetime Null,
    OffDutyTime datetime Null,
    LateOnDuty int Null Default 0,
    BeforeOffDuty int Null Default 0,
    AbsentAfter datetime Null,
    AbsentBefore datetime Null,
    LaterAmerce numeric(18,2) Null Default 0,
    AheadAmerce numeric(18,2) Null Default 0,
    AwayAmerce numeric(18,2) Null Default 0,
    LeaveAmerce numeric(18,2) Null Default 0
)
GO

Create Index IX_JBPBSet_EmployeeNo_WorkDate On JBPBSet (EmployeeNo, WorkDate)
GO

Create Index IX_JBPBSet_WorkDate On JBPBSet (WorkDate)
GO

-- The punch records: one per employee and attendance day, with the day's
-- standard times and limits copied from the roster when it was made.
Create Table HRMarkCard (
    MarkCardID int Identity(1,1) Not Null Primary Key,
    EmployeeNo varchar(20) Not Null,
    NowDate datetime Not Null,
    OnDutyTime datetime Null,
    OffDutyTime datetime Null,
    AbsentAfTime datetime Null,
    AbsentBeTime datetime Null,
    LateOnDuty int Null Default 0,
    BeforeOffDuty int Null Default 0,
    MarkOnTime datetime Null,
    MarkOffTime datetime Null,
    OnIsLeave bit Null Default 0,
    OffIsLeave bit Null Default 0
)
GO

Create Unique Index IX_HRMarkCard_EmployeeNo_NowDate On HRMarkCard (EmployeeNo, NowDate)
GO

-- Leave and punch adjustment requests.
Create Table HRAdjust (
    OrderNo varchar(30) Not Null Primary Key,
    OrderDate datetime Null,
    Operator varchar(30) Null,
    EmployeeNo varchar(20) Null,
    EmployeeName varchar(30) Null,
    DepartmentNo varchar(20) Null,
    DepartmentName varchar(50) Null,
    BeginDate datetime Null,
    EndDate datetime Null,
    Memo varchar(255) Null,
    CheckFlag bit Null Default 0,
    CheckMan varchar(30) Null,
    CheckDate datetime Null
)
GO

-- A line per day. The Loaded* columns keep the punch record as it was read
-- into the line, so the audit can tell whether somebody changed it since.
Create Table HRAdjustDetail (
    OrderNo varchar(30) Not Null,
    SerialNo int Not Null,
    NowDate datetime Null,
    OnDutyTime datetime Null,
    OffDutyTime datetime Null,
    MarkOnTime datetime Null,
    MarkOffTime datetime Null,
    OnIsLeave bit Null Default 0,
    OffIsLeave bit Null Default 0,
    LoadedOnTime datetime Null,
    LoadedOffTime datetime Null,
    LoadedOnLeave bit Null,
    LoadedOffLeave bit Null,
    Primary Key (OrderNo, SerialNo)
)
GO

-- The one counting rule of attendance, per punch record: CD a late arrival
-- (more than LateOnDuty minutes after the standard time, before the absence
-- limit), ZT an early leave (more than BeforeOffDuty minutes before the
-- standard time, after the absence limit), QJ the half days of leave, KG the
-- half days of absence (a half day without leave whose punch is missing or
-- beyond its absence limit); KGAm and KGPm say which half days.
Create View V_HRMarkCount As
Select a.MarkCardID, a.EmployeeNo, a.NowDate,
       Case When IsNull(a.OnIsLeave,0)=0 And a.MarkOnTime Is Not Null
                 And DateDiff(second,a.OnDutyTime,a.MarkOnTime)>IsNull(a.LateOnDuty,0)*60
                 And a.AbsentAfTime>a.MarkOnTime Then 1 Else 0 End As CD,
       Case When IsNull(a.OffIsLeave,0)=0 And a.MarkOffTime Is Not Null
                 And DateDiff(second,a.MarkOffTime,a.OffDutyTime)>IsNull(a.BeforeOffDuty,0)*60
                 And a.MarkOffTime>a.AbsentBeTime Then 1 Else 0 End As ZT,
       Case When IsNull(a.OnIsLeave,0)=1 Then 1 Else 0 End
         + Case When IsNull(a.OffIsLeave,0)=1 Then 1 Else 0 End As QJ,
       Case When IsNull(a.OnIsLeave,0)=0 And (a.MarkOnTime Is Null Or a.MarkOnTime>a.AbsentAfTime)
            Then 1 Else 0 End As KGAm,
       Case When IsNull(a.OffIsLeave,0)=0 And (a.MarkOffTime Is Null Or a.MarkOffTime<a.AbsentBeTime)
            Then 1 Else 0 End As KGPm
From HRMarkCard a
GO
