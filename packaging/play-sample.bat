@echo off
rem Plays the sample quest that came with velk. The character grows in a folder of the
rem player's own, Documents\velk: the sample is copied there once, and a character already
rem there is kept, so that it goes on growing from one play to the next (the installed
rem files stay as they came).
setlocal
set "here=%~dp0"
set "folder=%USERPROFILE%\Documents\velk"
if not exist "%folder%" mkdir "%folder%"
if not exist "%folder%\HERO.KMB" copy "%here%HERO.KMB" "%folder%\HERO.KMB" >nul
copy /y "%here%SAMPLE.VLK" "%folder%\SAMPLE.VLK" >nul
cd /d "%folder%"
"%here%velk.exe" %* HERO SAMPLE
if errorlevel 1 pause
