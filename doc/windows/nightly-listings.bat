@echo off
rem nightly-listings.bat: the nightly export of the MORQ listings, for the Task Scheduler.
rem Put it, with replies.txt (the installation's directory and the topic letter, a line each),
rem in the folder where the listings belong, and schedule it:
rem   schtasks /create /tn "MORQ listings" /sc daily /st 03:30 /tr "C:\MORQ\BBS\nightly-listings.bat"
rem topic-export.exe is taken from beside this file, or else from the PATH. The transcript and
rem any line on standard error go to topic-export.log, which a failed run shows too. The exit
rem code is the program's (0, the failure number, 130 after Ctrl+C): the task's Last Run Result;
rem 1 with a line of the batch file's own when replies.txt is missing or cannot be read.
setlocal
cd /d "%~dp0"
type replies.txt >nul 2>&1
if errorlevel 1 (
  echo nightly-listings.bat: %~dp0replies.txt is missing or cannot be read> topic-export.log
  type topic-export.log
  exit /b 1
)
set program=topic-export.exe
if exist "%~dp0topic-export.exe" set program="%~dp0topic-export.exe"
%program% --unattended < replies.txt > topic-export.log 2>&1
set status=%errorlevel%
if not "%status%"=="0" type topic-export.log
exit /b %status%
