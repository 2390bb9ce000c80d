@echo off & rem fillet: rounds the corner picked in the CAD program
rem Line 9 below holds the corner radius in columns 18 to 24.
rem Never add a line above line 9: the radius would be lost.
rem To change the radius, run once:  fillet.bat /R7.5
rem See README.txt and README-ja.txt for /P and the messages.
rem コーナー R（半径）は 9 行目の 18 桁目から 24 桁目です (line 9)
rem 9 行目より上に行を追加しないでください (do not add lines)
rem 半径を変えるときは、一度だけ次を実行します:  fillet.bat /R7.5
rem Corner R:    5.0     <- the radius, 7 columns
rem Save this file as ANSI (Shift-JIS) in Notepad, never as UTF-8.
rem メモ帳で保存するときは、文字コードを ANSI にします (not UTF-8)
"%~dp0fillet.exe" /P.\ "/B%~f0" %*
