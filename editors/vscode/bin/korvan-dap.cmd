@echo off
rem Starts Brisolt's debug adapter from KORVAN_ROOT, else from PATH.
if defined KORVAN_ROOT if exist "%KORVAN_ROOT%\bin\brisolt.exe" (
  "%KORVAN_ROOT%\bin\brisolt.exe" --dap %*
  exit /b
)
brisolt --dap %*
