@echo off
rem Rounds the corner picked in the CAD program: set this file as its external command.
rem fillet.exe reads jwc_temp.txt in the folder after /P and writes the arc back.
rem The radius is kept on line 9 of this file, characters 18 to 24: /B reads it
rem there, and a /R after /B writes a new one there. To change it, run this file
rem once as  fillet.bat /R7.5  or edit line 9 keeping its columns.
rem Keep the first nine lines in place: the tool counts them.
"%~dp0fillet.exe" /P.\ "/B%~f0" %*
rem Radius (mm): 5.0     <- the corner radius, 7 characters
