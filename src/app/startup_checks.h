// The start's checks of the machine: a Windows version the program runs on
// and a display with at least 256 colours. Each tells the user in a
// message box and returns false when the start must end.
#pragma once

bool CheckWindowsVersion();
bool CheckDisplayColours();
